// The pictures that event scripts show over the map and the battle: up to 50
// images placed by their centre, magnified, translucent (the upper and lower
// half apart), toned, turning or waving, each value moving smoothly toward a
// target over a number of frames. Pictures fixed to the map follow its scroll.
#pragma once

#include <cstdint>
#include <string>

#include "data/Catalog.h"
#include "graphics/GlimmerSheet.h"
#include "world/ZGD_World.h"

namespace kestrel {

// One picture; its ID (1..50) is the picture number. Positions are the
// screen pixels of the picture's centre.
class TZetgPictureItem : public TCatalogItem {
 public:
  static constexpr int32_t kEffectNone = 0;
  static constexpr int32_t kEffectRotation = 1;
  static constexpr int32_t kEffectWave = 2;

  explicit TZetgPictureItem(int32_t id = 0);
  TZetgPictureItem(const TZetgPictureItem&) = delete;
  TZetgPictureItem& operator=(const TZetgPictureItem&) = delete;

  void DefineField(int id, TCatalogVarData& data, bool reading) override;
  // Every field at its default; both sheets empty.
  void Clear() override;
  // The record, then LoadImage.
  void LoadFromStream(TStream& stream) override;

  // Shows image `name` of folder "Picture" centred on (x, y) with the given
  // looks; every target takes the value shown, so nothing moves.
  void Show(const std::string& name, int32_t x, int32_t y, bool fixedToMap, int32_t magnification,
            int32_t topTransparency, int32_t bottomTransparency, bool transparentColour, int32_t red, int32_t green,
            int32_t blue, int32_t saturation, int32_t effect, int32_t power);
  // Moves every value toward the given one over `frames` updates.
  void Move(int32_t x, int32_t y, int32_t magnification, int32_t topTransparency, int32_t bottomTransparency,
            int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t effect, int32_t power,
            int32_t frames);
  // No picture: the name is emptied and both sheets become 0x0.
  void Erase();
  // Loads the image named by Name into both sheets (nothing for an empty
  // name); with TransparentColour each sheet keeps only its half. A file
  // that cannot be loaded raises and leaves both sheets empty.
  void LoadImage();
  // One frame of the move, the turn and the wave.
  void Update();
  // Draws the picture onto the board with the screen's flash and shake;
  // nothing without a loaded image.
  void Draw(TGlimmerBoard& board);
  // A picture fixed to the map moves with the camera; d in 1/16 pixel.
  void ShiftUp(int32_t d);
  void ShiftDown(int32_t d);
  void ShiftLeft(int32_t d);
  void ShiftRight(int32_t d);

  // The opacity of the upper and lower sheet for their transparencies
  // (percent, taken within 0..100).
  int32_t TopOpacity() const;
  int32_t BottomOpacity() const;
  // The drawn angle: the rounded Angle within 0..255.
  int32_t DrawAngle() const;

  TGlimmerSheet& UpperSheet() { return upper_; }
  TGlimmerSheet& LowerSheet() { return lower_; }

  // Fields (save chunk ids in the record). Name (chunk 1) is the image name.
  double StartX;
  double StartY;
  double CurrentX;
  double CurrentY;
  bool FixedToMap;
  double Magnification;  // percent
  double TopTransparency;     // percent, the upper half (the whole picture when not split)
  double BottomTransparency;  // percent, the lower half
  bool TransparentColour;     // index 0 is see-through and the picture is drawn as two halves
  double Red;
  double Green;
  double Blue;
  double Saturation;
  int32_t Effect;      // 0 none, 1 rotation, 2 wave
  double EffectPower;  // angle steps a frame, or wave strength
  double TargetX;
  double TargetY;
  int32_t TargetMagnification;
  int32_t TargetTopTransparency;
  int32_t TargetBottomTransparency;
  int32_t TargetRed;
  int32_t TargetGreen;
  int32_t TargetBlue;
  int32_t TargetSaturation;
  int32_t TargetEffectPower;
  int32_t FramesLeft;
  double Angle;       // 1/256 turns
  int32_t WavePhase;  // wave counter

 private:
  void Shift(double dx, double dy);

  TGlimmerSheet upper_;
  TGlimmerSheet lower_;
};

// The 50 pictures, saved as chunk 103; items 1..50 always exist.
class TZetgPicture : public TCatalogOf<TZetgPictureItem>, public TZetgScrollListener {
 public:
  static constexpr int32_t kCount = 50;

  TZetgPicture() { CreateAll(); }

  // Makes the missing items of 1..50.
  void CreateAll();
  // Frees every item and makes 1..50 afresh, empty.
  void Reset();
  // The picture with that number; null for a number outside 1..50, which
  // callers ignore.
  TZetgPictureItem* Items(int32_t id) const;
  // The item operation on pictures 1..50 in number order.
  void UpdateAll();
  void DrawAll(TGlimmerBoard& board);
  void EraseAll();
  void ShiftUp(int32_t d);
  void ShiftDown(int32_t d);
  void ShiftLeft(int32_t d);
  void ShiftRight(int32_t d);
  // The list form: a count, then each picture's number and record. Numbers
  // outside 1..50 are skipped. A list that cannot be read leaves the 50
  // pictures empty and the error goes on.
  void LoadFromStream(TStream& stream) override;

  // The camera's companions: the pictures fixed to the map stay on their spot.
  void MapScrolledDown(int32_t distance) override { ShiftUp(distance); }
  void MapScrolledUp(int32_t distance) override { ShiftDown(distance); }
  void MapScrolledLeft(int32_t distance) override { ShiftRight(distance); }
  void MapScrolledRight(int32_t distance) override { ShiftLeft(distance); }
};

}  // namespace kestrel
