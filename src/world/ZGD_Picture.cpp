/*
 * Keeps the fifty script pictures and steps and draws them each frame. Show sets a picture's
 * values and its targets alike, Move sets only the targets and a frame count, and each Update
 * eases every value a share of the remaining way, so it lands on its target when the count runs
 * out. LoadImage reads the file once into an upper and a lower sheet, and Draw tones, fades and
 * places each sheet by the screen's flash and shake. TZetgPicture keeps items 1..50 in existence
 * and passes updates, draws, erases and camera shifts to each in number order.
 */
#include "world/ZGD_Picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/AssertionFailure.h"
#include "data/RuntimeData.h"
#include "graphics/Bitmap.h"
#include "world/ZGD_Screen.h"

namespace kestrel {

TZetgPicture* ZetgPicture = nullptr;

namespace {

constexpr char kPictureFolder[] = "Picture";
constexpr char kPictureUnit[] = "ZGD_Picture";
constexpr char kPictureCheck[] = "Fallo al insertar";
// A shift of the camera in 1/16 pixel moves a map-fixed picture this many pixels.
constexpr double kPixelsPerUnit = 0.0625;
// Waved drawing: the rows of one wave, and pixels of swing per unit of strength.
constexpr int32_t kWavePeriod = 32;
// Wave strength 5 gives a swing of RoundToInt(5 * 4.0) = 20 pixels in Draw.
constexpr double kWaveAmplitudeScale = 4.0;
// Added to WavePhase on each Update of a waving picture, so after 10 frames the phase has grown by
// 80.
constexpr int32_t kWavePhaseStep = 8;

// Rounded to the nearest integer (halves to even), within the 32-bit range; 0 for NaN.
int32_t RoundToInt(double value) {
  // NaN fails every comparison, so std::clamp would pass it through and the cast would be
  // undefined; it is caught first.
  if (std::isnan(value)) return 0;
  // Clamping before the cast keeps a value such as 1e12 from an undefined conversion; it becomes
  // 2147483647.
  return static_cast<int32_t>(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

// Truncated toward zero, within the 32-bit range; 0 for NaN.
int32_t TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// One frame of a smooth change: the value moves by (target - value) / b, and
// lands on the target exactly when b is 1 (the last frame of the change).
double Approach(double value, double target, int32_t framesLeft) {
  // Zero frames left pins the value to its target, which also keeps settled values at their
  // targets on every later Update.
  if (framesLeft <= 0) return target;
  // Trace with FramesLeft set to 3 by Move, value 0, target 30: Update lowers it to 2 and adds 30
  // / 3 = 10, then at 1 adds 20 / 2 = 10, then at 0 returns 30, so a 3-frame move takes exactly 3
  // updates.
  return value + (target - value) / (static_cast<double>(framesLeft) + 1.0);
}

// The opacity of a transparency in percent, taken within 0..100.
int32_t OpacityOf(double transparency) {
  const double t = std::isnan(transparency) ? 0.0 : std::clamp(transparency, 0.0, 100.0);
  // Transparency 0 gives 255 and 100 gives 0; 50 gives 127.5, which rounds to 128 under
  // halves-to-even.
  return RoundToInt(255.0 - t * 255.0 / 100.0);
}

}  // namespace

// --- TZetgPictureItem

TZetgPictureItem::TZetgPictureItem(int32_t id) : TCatalogItem(id) {
  upper_.AutoSize = true;
  lower_.AutoSize = true;
  Clear();
}

// Each case binds a field to its chunk in the record; the defaults match the values Clear sets,
// and unlisted ids such as 10 or 17 are ignored.
void TZetgPictureItem::DefineField(int id, TCatalogVarData& data, bool) {
  switch (id) {
    case 1: data.DefineString(&Name, true); break;
    case 2: data.DefineDouble(&StartX, 0.0); break;
    case 3: data.DefineDouble(&StartY, 0.0); break;
    case 4: data.DefineDouble(&CurrentX, 0.0); break;
    case 5: data.DefineDouble(&CurrentY, 0.0); break;
    case 6: data.DefineBoolean(&FixedToMap, false); break;
    case 7: data.DefineDouble(&Magnification, 100.0); break;
    case 8: data.DefineDouble(&TopTransparency, 0.0); break;
    case 9: data.DefineBoolean(&TransparentColour, false); break;
    case 11: data.DefineDouble(&Red, 100.0); break;
    case 12: data.DefineDouble(&Green, 100.0); break;
    case 13: data.DefineDouble(&Blue, 100.0); break;
    case 14: data.DefineDouble(&Saturation, 100.0); break;
    case 15: data.DefineInteger(&Effect, 0); break;
    case 16: data.DefineDouble(&EffectPower, 0.0); break;
    case 18: data.DefineDouble(&BottomTransparency, 0.0); break;
    case 31: data.DefineDouble(&TargetX, 0.0); break;
    case 32: data.DefineDouble(&TargetY, 0.0); break;
    case 33: data.DefineInteger(&TargetMagnification, 100); break;
    case 34: data.DefineInteger(&TargetTopTransparency, 0); break;
    case 35: data.DefineInteger(&TargetBottomTransparency, 0); break;
    case 41: data.DefineInteger(&TargetRed, 100); break;
    case 42: data.DefineInteger(&TargetGreen, 100); break;
    case 43: data.DefineInteger(&TargetBlue, 100); break;
    case 44: data.DefineInteger(&TargetSaturation, 100); break;
    case 46: data.DefineInteger(&TargetEffectPower, 0); break;
    case 51: data.DefineInteger(&FramesLeft, 0); break;
    case 52: data.DefineDouble(&Angle, 0.0); break;
    case 53: data.DefineInteger(&WavePhase, 0); break;
    default: break;
  }
}

void TZetgPictureItem::Clear() {
  Name.clear();
  StartX = StartY = 0.0;
  CurrentX = CurrentY = 0.0;
  FixedToMap = false;
  Magnification = 100.0;
  TopTransparency = BottomTransparency = 0.0;
  TransparentColour = false;
  Red = Green = Blue = Saturation = 100.0;
  Effect = kEffectNone;
  EffectPower = 0.0;
  TargetX = TargetY = 0.0;
  TargetMagnification = 100;
  TargetTopTransparency = TargetBottomTransparency = 0;
  TargetRed = TargetGreen = TargetBlue = TargetSaturation = 100;
  TargetEffectPower = 0;
  FramesLeft = 0;
  Angle = 0.0;
  WavePhase = 0;
  upper_.SetSize(0, 0);
  lower_.SetSize(0, 0);
}

void TZetgPictureItem::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  // The sheets are not part of the record, so they are rebuilt from the loaded Name and
  // TransparentColour; an unreadable image raises here after the fields are already read.
  LoadImage();
}

void TZetgPictureItem::Show(const std::string& name, int32_t x, int32_t y, bool fixedToMap, int32_t magnification,
                            int32_t topTransparency, int32_t bottomTransparency, bool transparentColour, int32_t red,
                            int32_t green, int32_t blue, int32_t saturation, int32_t effect, int32_t power) {
  Name = name;
  StartX = CurrentX = x;
  StartY = CurrentY = y;
  FixedToMap = fixedToMap;
  TransparentColour = transparentColour;
  Magnification = magnification;
  TopTransparency = topTransparency;
  BottomTransparency = bottomTransparency;
  Red = red;
  Green = green;
  Blue = blue;
  Saturation = saturation;
  Effect = effect;
  // Power is zeroed without an effect because Update's kEffectNone case turns the picture by
  // EffectPower; a stale power would set a fresh still picture spinning.
  EffectPower = effect == kEffectNone ? 0 : power;

  // With targets equal to the shown values and FramesLeft 0, every Approach in Update returns the
  // value unchanged.
  TargetX = CurrentX;
  TargetY = CurrentY;
  TargetMagnification = magnification;
  TargetTopTransparency = topTransparency;
  TargetBottomTransparency = bottomTransparency;
  TargetRed = red;
  TargetGreen = green;
  TargetBlue = blue;
  TargetSaturation = saturation;
  TargetEffectPower = RoundToInt(EffectPower);
  FramesLeft = 0;
  // Angle and WavePhase restart, so a picture shown over a turned one starts upright.
  Angle = 0.0;
  WavePhase = 0;
  LoadImage();
}

void TZetgPictureItem::Move(int32_t x, int32_t y, int32_t magnification, int32_t topTransparency,
                            int32_t bottomTransparency, int32_t red, int32_t green, int32_t blue, int32_t saturation,
                            int32_t effect, int32_t power, int32_t frames) {
  if (FixedToMap) {
    // What is left of an unfinished move is added to the new one.
    StartX = CurrentX;
    StartY = CurrentY;
    // Example: current 100 with target 140 still ahead, a Move to 200 gives target 200 + 140 - 100
    // = 240.
    TargetX = x + TargetX - CurrentX;
    TargetY = y + TargetY - CurrentY;
  } else {
    // A screen-fixed picture heads straight for the given point and drops any unfinished
    // remainder.
    TargetX = x;
    TargetY = y;
  }
  TargetMagnification = magnification;
  TargetTopTransparency = topTransparency;
  TargetBottomTransparency = bottomTransparency;
  TargetRed = red;
  TargetGreen = green;
  TargetBlue = blue;
  TargetSaturation = saturation;

  // The same effect again changes only the power's target, and Update eases EffectPower toward it.
  if (effect != kEffectNone && effect == Effect) {
    TargetEffectPower = power;
  } else if (effect == kEffectNone && Effect == kEffectWave) {
    TargetEffectPower = 0;  // the wave fades out
  } else if (effect == kEffectNone && Effect == kEffectRotation) {
    // EffectPower is left as it is, because Update's kEffectNone case keeps turning by it until
    // the turn completes.
    Effect = kEffectNone;  // the turn in progress winds down in Update
  } else if (effect != kEffectNone) {
    Effect = effect;
    EffectPower = power;
    TargetEffectPower = power;
  }
  FramesLeft = frames;
}

void TZetgPictureItem::Erase() {
  // Only the name and sheets are cleared; the other fields keep their values until the next Show,
  // and Draw skips the item because the name is empty.
  Name.clear();
  upper_.SetSize(0, 0);
  lower_.SetSize(0, 0);
}

void TZetgPictureItem::LoadImage() {
  if (Name.empty()) return;
  upper_.Transparent = TransparentColour;
  lower_.Transparent = TransparentColour;
  std::string path;
  FindResourceFile(Name, kPictureFolder, ImageExtensions, 2, path);
  try {
    // One read of the file serves both sheets.
    TBitmap bitmap;
    LoadImageFile(bitmap, path);
    // Both sheets take the whole image; with TransparentColour the split below blanks the other
    // half of each.
    upper_.Clear();
    upper_.CopyFromBitmap(bitmap, TPoint{0, 0});
    lower_.Clear();
    lower_.CopyFromBitmap(bitmap, TPoint{0, 0});
  } catch (...) {
    // Emptied before rethrowing, so Draw, which checks the upper sheet's size, shows nothing
    // rather than a stale image.
    upper_.SetSize(0, 0);
    lower_.SetSize(0, 0);
    throw;
  }
  if (TransparentColour) {
    // Rows are set to index 0. Example with height 5: half is 2, so the lower sheet loses rows 0
    // and 1 and the upper loses rows 2 to 4; the odd middle row stays in the lower half.
    const int32_t height = std::min(upper_.Height(), lower_.Height());
    const int32_t half = height / 2;
    for (int32_t y = 0; y < half; ++y) std::fill_n(lower_.ScanLine(y), lower_.Width(), uint8_t{0});
    for (int32_t y = half; y < height; ++y) std::fill_n(upper_.ScanLine(y), upper_.Width(), uint8_t{0});
  }
}

void TZetgPictureItem::Update() {
  // The count drops before the easing, so FramesLeft + 1 inside Approach is the count from before
  // this frame.
  if (FramesLeft > 0) --FramesLeft;
  CurrentX = Approach(CurrentX, TargetX, FramesLeft);
  CurrentY = Approach(CurrentY, TargetY, FramesLeft);
  Magnification = Approach(Magnification, TargetMagnification, FramesLeft);
  TopTransparency = Approach(TopTransparency, TargetTopTransparency, FramesLeft);
  BottomTransparency = Approach(BottomTransparency, TargetBottomTransparency, FramesLeft);
  Red = Approach(Red, TargetRed, FramesLeft);
  Green = Approach(Green, TargetGreen, FramesLeft);
  Blue = Approach(Blue, TargetBlue, FramesLeft);
  Saturation = Approach(Saturation, TargetSaturation, FramesLeft);

  switch (Effect) {
    case kEffectNone: {
      // A stopped rotation keeps turning while the move lasts longer than a
      // turn, then completes the turn in progress and stands upright.
      const int32_t power = EffectPower > 0 ? TruncToInt(EffectPower) : 0;
      // A power under 1 cannot complete a turn, and 256 / power would divide by zero, so nothing
      // turns.
      if (power < 1) break;
      // Example with EffectPower 8: a turn takes 32 frames; while more than 32 frames remain the
      // picture keeps turning, afterwards only while Angle is past 0, and from 250 the next step
      // gives 258, which resets to 0 and stops it.
      const int32_t turnFrames = 256 / power;
      if (turnFrames < FramesLeft || Angle > 0) {
        // fmod keeps the angle within one turn before the step, so the 256 check below sees only
        // the turn just finished.
        Angle = std::fmod(Angle, 256.0) + EffectPower;
        if (turnFrames >= FramesLeft && Angle >= 256.0) Angle = 0.0;
      }
      break;
    }
    case kEffectRotation:
      EffectPower = Approach(EffectPower, TargetEffectPower, FramesLeft);
      // The angle grows without bound here; DrawAngle folds it into 0..255.
      Angle += EffectPower;
      break;
    case kEffectWave:
      EffectPower = Approach(EffectPower, TargetEffectPower, FramesLeft);
      // The add is done in uint32_t so a long-running wave wraps around instead of overflowing a
      // signed integer.
      WavePhase = static_cast<int32_t>(static_cast<uint32_t>(WavePhase) + kWavePhaseStep);
      break;
    // Any other effect value leaves angle and phase unchanged, and Draw draws nothing for it.
    default:
      break;
  }
}

int32_t TZetgPictureItem::TopOpacity() const { return OpacityOf(TopTransparency); }

int32_t TZetgPictureItem::BottomOpacity() const { return OpacityOf(BottomTransparency); }

int32_t TZetgPictureItem::DrawAngle() const {
  if (!std::isfinite(Angle)) return 0;
  // fmod keeps the sign, so -10 stays -10 and the mask makes it 246; 255.6 rounds to 256 and the
  // mask makes it 0.
  return RoundToInt(std::fmod(Angle, 256.0)) & 0xFF;
}

void TZetgPictureItem::Draw(TGlimmerBoard& board) {
  // Only the upper sheet is checked, since it holds the full image whenever the lower sheet does.
  if (Name.empty() || upper_.Width() <= 0 || upper_.Height() <= 0) return;
  int32_t flashRed = 0, flashGreen = 0, flashBlue = 0, flashLevel = 0, shakeX = 0, shakeY = 0;
  if (ZetgScreen != nullptr) {
    flashRed = ZetgScreen->FlashRed;
    flashGreen = ZetgScreen->FlashGreen;
    flashBlue = ZetgScreen->FlashBlue;
    flashLevel = ZetgScreen->FlashLevel();
    shakeX = ZetgScreen->ShakeX;
    shakeY = ZetgScreen->ShakeY;
  }
  // The picture's own tone goes with the screen's flash; the screen's tint
  // does not reach pictures.
  const int32_t red = RoundToInt(Red), green = RoundToInt(Green), blue = RoundToInt(Blue);
  const int32_t saturation = RoundToInt(Saturation);
  upper_.ScreenColor.SetAll(red, green, blue, saturation, flashRed, flashGreen, flashBlue, flashLevel, true);
  lower_.ScreenColor.SetAll(red, green, blue, saturation, flashRed, flashGreen, flashBlue, flashLevel, true);
  upper_.Opacity = TopOpacity();
  lower_.Opacity = BottomOpacity();

  // Positions are kept well inside the 32-bit range so that the draws'
  // arithmetic cannot overflow; such a picture is far off the board anyway.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() / 4;
  // The sum is taken in 64 bits, so adding the shake to a rounded value near the 32-bit limit
  // cannot overflow before the clamp.
  const auto x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{RoundToInt(CurrentX)} + shakeX, -kLimit, kLimit));
  const auto y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{RoundToInt(CurrentY)} + shakeY, -kLimit, kLimit));
  // A NaN or infinite magnification draws at zoom 0.
  const double zoom = std::isfinite(Magnification) ? Magnification / 100.0 : 0.0;
  const int32_t angle = DrawAngle();

  // Without TransparentColour the upper sheet holds the whole picture.
  TGlimmerSheet* sheets[2] = {&upper_, TransparentColour ? &lower_ : nullptr};
  for (TGlimmerSheet* sheet : sheets) {
    if (sheet == nullptr) continue;
    const TRect source = sheet->BoundsRect();
    // The half sizes serve as the pivot, so (x, y) is the centre; both sheets keep the full image
    // size, so the two halves share one centre.
    const int32_t halfWidth = sheet->Width() / 2;
    const int32_t halfHeight = sheet->Height() / 2;
    // A picture whose rotation was stopped still draws rotated until its angle is back at 0.
    if (Effect == kEffectRotation || (Effect == kEffectNone && angle != 0)) {
      board.DrawRotated(x, y, *sheet, source, halfWidth, halfHeight, angle, zoom);
    } else if (Effect == kEffectNone) {
      board.DrawZoomed(x, y, *sheet, source, halfWidth, halfHeight, zoom);
    } else if (Effect == kEffectWave) {
      const int32_t amplitude = RoundToInt(EffectPower * kWaveAmplitudeScale);
      board.DrawWaved(x, y, *sheet, source, halfWidth, halfHeight, amplitude, kWavePeriod, WavePhase, zoom);
    }
  }
}

void TZetgPictureItem::Shift(double dx, double dy) {
  // Screen-fixed pictures ignore the camera.
  if (!FixedToMap) return;
  // Start, current and target move together, so a move in progress keeps its path relative to the
  // map.
  CurrentX += dx;
  TargetX += dx;
  StartX += dx;
  CurrentY += dy;
  TargetY += dy;
  StartY += dy;
}

// A shift of 16 units moves the picture by 1 pixel.
void TZetgPictureItem::ShiftUp(int32_t d) { Shift(0.0, -d * kPixelsPerUnit); }
void TZetgPictureItem::ShiftDown(int32_t d) { Shift(0.0, d * kPixelsPerUnit); }
void TZetgPictureItem::ShiftLeft(int32_t d) { Shift(-d * kPixelsPerUnit, 0.0); }
void TZetgPictureItem::ShiftRight(int32_t d) { Shift(d * kPixelsPerUnit, 0.0); }

// --- TZetgPicture

void TZetgPicture::CreateAll() {
  for (int32_t id = 1; id <= kCount; ++id) GetOrAdd(id);
}

void TZetgPicture::Reset() {
  Clear();
  CreateAll();
}

TZetgPictureItem* TZetgPicture::Items(int32_t id) const {
  // Inside 1..50 a missing item trips the assertion, since the constructor and Reset create all
  // 50.
  if (id < 1 || id > kCount) return nullptr;
  TZetgPictureItem* item = Find(id);
  AssertCheck(item != nullptr, kPictureUnit, 526, kPictureCheck);
  return item;
}

void TZetgPicture::UpdateAll() {
  // Items is dereferenced unchecked because ids 1..50 always exist after construction and Reset.
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->Update();
}

void TZetgPicture::DrawAll(TGlimmerBoard& board) {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->Draw(board);
}

void TZetgPicture::EraseAll() {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->Erase();
}

void TZetgPicture::ShiftUp(int32_t d) {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->ShiftUp(d);
}

void TZetgPicture::ShiftDown(int32_t d) {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->ShiftDown(d);
}

void TZetgPicture::ShiftLeft(int32_t d) {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->ShiftLeft(d);
}

void TZetgPicture::ShiftRight(int32_t d) {
  for (int32_t id = 1; id <= kCount; ++id) Items(id)->ShiftRight(d);
}

void TZetgPicture::LoadFromStream(TStream& stream) {
  // Resetting first leaves empty any picture that the list does not name.
  Reset();
  try {
    // Every entry takes at least two bytes: its number and its record's end mark.
    const int32_t count = ReadPackedCount(stream, stream.Remaining() / 2);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadPackedInt(stream);
      // Items returns null for a number outside 1..50, which takes the skipping branch.
      if (TZetgPictureItem* item = Items(id)) {
        item->LoadFromStream(stream);
      } else {
        // Read past the record of a number no picture has.
        TZetgPictureItem skipped(id);
        // Only the base-class read runs, so the record is consumed without LoadImage opening a
        // file for a picture that is thrown away.
        skipped.TCatalogItem::LoadFromStream(stream);
      }
    }
  } catch (...) {
    // A partial load would mix pictures from the new list with empty ones, so all 50 are reset
    // before the error goes on.
    Reset();
    throw;
  }
}

}  // namespace kestrel
