#include "scenes/ZS_Base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/GameRandom.h"
#include "data/HelperUtils.h"
#include "graphics/GlimmerDraw.h"
#include "graphics/MultiInput.h"
#include "world/ZGD_System.h"
#include "world/ZGD_Party.h"


namespace kestrel {

namespace {

constexpr int32_t kBlockSize = 4;  // pixels
constexpr int32_t kBlockColumns = kBoardWidth / kBlockSize;   // 80
constexpr int32_t kBlockRows = kBoardHeight / kBlockSize;     // 60
constexpr int32_t kBlockCount = kBlockColumns * kBlockRows;   // 4800
constexpr int32_t kBlocksPerStep = 120;
constexpr double kTransitionFadeStep = 3.0;

void FlushInput() {
  if (MainInput) MainInput->Flush();
}

TGlimmerBoard& MainBoard() { return *MainDraw->Board; }

const TRect kFullBoard{0, 0, kBoardWidth, kBoardHeight};

// Copies rows [top, top + count) of `source` onto the same rows of `dest`.
void CopyRows(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t top, int32_t count) {
  dest.CopyFrom(0, top, source, TRect{0, top, kBoardWidth, top + count});
}

// Copies columns [left, left + count) of `source` onto the same columns of `dest`.
void CopyColumns(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t left, int32_t count) {
  dest.CopyFrom(left, 0, source, TRect{left, 0, left + count, kBoardHeight});
}

// The point the zoom transition closes on or opens from.
TPoint ZoomFocus() {
  // On the field the zoom centres on the party's sprite (its centre column
  // and bottom row); every other scene zooms on the screen centre.
  if (CurrentSceneId() == 0 && ZetgParty != nullptr) return TPoint{ZetgParty->ScreenX(), ZetgParty->ScreenY()};
  return TPoint{kBoardWidth / 2, kBoardHeight / 2};
}

}  // namespace

// ---------------------------------------------------------------------------
// Live system state access.

uint8_t CurrentSceneId() { return ZetgSystem ? ZetgSystem->SceneId : 255; }

void SetSceneId(uint8_t id) {
  if (ZetgSystem) ZetgSystem->SceneId = id;
}

void CountFrame() {
  if (ZetgSystem) ++ZetgSystem->FrameCount;
}

std::string FormatInt(const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

void PlaySystemSound(const TZetSound& (TZetgSystem::*which)() const) {
  if (ZetgSystem) ZetgSystem->PlaySound((ZetgSystem->*which)());
}

// ---------------------------------------------------------------------------
// Drawing helpers.

std::vector<int32_t> TransitionBlockOrder(int32_t kind) {
  std::vector<int32_t> order(kBlockCount);
  for (int32_t k = 0; k < kBlockCount; ++k) order[k] = kind == TZetScene::kTransitionBlocksUp ? kBlockCount - 1 - k : k;
  if (kind == TZetScene::kTransitionRandomBlocks) {
    for (int32_t p = 0; p < kBlockCount; ++p) std::swap(order[p], order[Random(kBlockCount)]);
  } else {
    // Ten block rows of 80 blocks make the 800; each block moves at most ten rows.
    for (int32_t p = 800; p <= 3999; ++p) std::swap(order[p], order[p - 800 + Random(1600)]);
  }
  return order;
}

void CopyTransitionBlock(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t block) {
  const int32_t x = (block % kBlockColumns) * kBlockSize;
  const int32_t y = (block / kBlockColumns) * kBlockSize;
  dest.CopyFrom(x, y, source, TRect{x, y, x + kBlockSize, y + kBlockSize});
}

void BlendBoards(TGlimmerBoard& dest, const TGlimmerBoard& oldFrame, const TGlimmerBoard& newFrame, int32_t weight) {
  // Every product and sum fits 16 bits (63 * 257 + 63 * 256 < 65536).
  const uint16_t oldWeight = static_cast<uint16_t>(256 - ClampInt(weight, 0, 256));
  const uint16_t newWeight = static_cast<uint16_t>(ClampInt(weight, 0, 256) + 1);
  const int32_t width = std::min({dest.Width(), oldFrame.Width(), newFrame.Width()});
  const int32_t height = std::min({dest.Height(), oldFrame.Height(), newFrame.Height()});
  for (int32_t y = 0; y < height; ++y) {
    uint16_t* out = dest.ScanLine(y);
    const uint16_t* a = oldFrame.ScanLine(y);
    const uint16_t* b = newFrame.ScanLine(y);
    int32_t x = 0;
#if defined(__GNUC__)
    // Eight pixels at a time in 16-bit lanes: the same sums, which fit a lane.
    using Lanes = uint16_t __attribute__((vector_size(16)));
    for (; x + 8 <= width; x += 8) {
      Lanes p, q;
      std::memcpy(&p, a + x, sizeof p);
      std::memcpy(&q, b + x, sizeof q);
      const Lanes red = ((p >> 11) * oldWeight + (q >> 11) * newWeight) >> 8;
      const Lanes green = (((p >> 5) & 63) * oldWeight + ((q >> 5) & 63) * newWeight) >> 8;
      const Lanes blue = ((p & 31) * oldWeight + (q & 31) * newWeight) >> 8;
      const Lanes mixed = (red << 11) | (green << 5) | blue;
      std::memcpy(out + x, &mixed, sizeof mixed);
    }
#endif
    for (; x < width; ++x) {
      const uint16_t p = a[x];
      const uint16_t q = b[x];
      const uint16_t red = static_cast<uint16_t>((p >> 11) * oldWeight + (q >> 11) * newWeight) >> 8;
      const uint16_t green =
          static_cast<uint16_t>(((p >> 5) & 63) * oldWeight + ((q >> 5) & 63) * newWeight) >> 8;
      const uint16_t blue = static_cast<uint16_t>((p & 31) * oldWeight + (q & 31) * newWeight) >> 8;
      out[x] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  }
}

void DrawMosaic(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t size) {
  const int32_t n = std::max<int32_t>(size, 1);
  const int32_t r = Random(n);
  const int32_t h = n / 2;
  const int32_t width = std::min(dest.Width(), source.Width());
  const int32_t height = std::min(dest.Height(), source.Height());
  if (width <= 0 || height <= 0) return;
  std::vector<int32_t> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) columns[x] = ClampInt(n * ((r + h + x) / n) - h, 0, width - 1);
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* in = source.ScanLine(ClampInt(n * ((r + h + y) / n) - h, 0, height - 1));
    uint16_t* out = dest.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) out[x] = in[columns[x]];
  }
}

void DrawWave(TGlimmerBoard& dest, const TGlimmerBoard& source, int32_t amplitude) {
  const int32_t width = std::min(dest.Width(), source.Width());
  const int32_t height = std::min(dest.Height(), source.Height());
  for (int32_t y = 0; y < height; ++y) {
    const double shift = TableSin((16 * amplitude + 8 * y) % 256) * 2 * amplitude;
    const int32_t e = static_cast<int32_t>(std::clamp(std::trunc(shift), -double(width), double(width)));
    const uint16_t* in = source.ScanLine(y);
    uint16_t* out = dest.ScanLine(y);
    const size_t kept = static_cast<size_t>(width - std::abs(e));
    const size_t blank = static_cast<size_t>(std::abs(e));
    if (e >= 0) {
      std::memmove(out, in + e, kept * sizeof(uint16_t));
      std::fill(out + kept, out + width, uint16_t{0});
    } else {
      std::memmove(out + blank, in, kept * sizeof(uint16_t));
      std::fill(out, out + blank, uint16_t{0});
    }
  }
}

void StretchBoard(TGlimmerBoard& dest, const TGlimmerBoard& source, const TRect& sourceRect) {
  const int32_t srcW = sourceRect.Width();
  const int32_t srcH = sourceRect.Height();
  if (srcW <= 0 || srcH <= 0) return;
  if (sourceRect.Left < 0 || sourceRect.Top < 0 || sourceRect.Right > source.Width() ||
      sourceRect.Bottom > source.Height())
    return;
  const int32_t width = dest.Width();
  const int32_t height = dest.Height();
  if (width <= 0 || height <= 0) return;
  std::vector<int32_t> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x)
    columns[x] = sourceRect.Left + static_cast<int32_t>(static_cast<int64_t>(x) * srcW / width);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sy = sourceRect.Top + static_cast<int32_t>(static_cast<int64_t>(y) * srcH / height);
    const uint16_t* in = source.ScanLine(sy);
    uint16_t* out = dest.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) out[x] = in[columns[x]];
  }
}

TRect ZoomSourceRect(bool show, int32_t i, TPoint focus) {
  const int64_t X = focus.X;
  const int64_t Y = focus.Y;
  if (show) {
    const int64_t cx = (2 * (40 - i) * X + 160 * i) / (80 - i);
    const int64_t cy = (2 * (40 - i) * (Y - 8) + 120 * i) / (80 - i);
    const int32_t x = ClampInt(static_cast<int32_t>(std::clamp<int64_t>(cx - 4 * i, INT32_MIN, INT32_MAX)), 0,
                               320 - 8 * i);
    const int32_t y = ClampInt(static_cast<int32_t>(std::clamp<int64_t>(cy - 3 * i, INT32_MIN, INT32_MAX)), 0,
                               240 - 6 * i);
    return TRect{x, y, x + 8 * i, y + 6 * i};
  }
  const int64_t cx = (2 * i * X + 160 * (40 - i)) / (40 + i);
  const int64_t cy = (2 * i * (Y - 8) + 120 * (40 - i)) / (40 + i);
  const int32_t x =
      ClampInt(static_cast<int32_t>(std::clamp<int64_t>(cx - 160 + 4 * i, INT32_MIN, INT32_MAX)), 0, 8 * i);
  const int32_t y =
      ClampInt(static_cast<int32_t>(std::clamp<int64_t>(cy - 120 + 3 * i, INT32_MIN, INT32_MAX)), 0, 6 * i);
  return TRect{x, y, x + 320 - 8 * i, y + 240 - 6 * i};
}

// ---------------------------------------------------------------------------
// TZetScene

TZetScene::TZetScene()
    : OldFrame(std::make_unique<TGlimmerBoard>(kBoardWidth, kBoardHeight)),
      NewFrame(std::make_unique<TGlimmerBoard>(kBoardWidth, kBoardHeight)) {}

TZetScene::~TZetScene() = default;

void TZetScene::Reset() {
  OldFrame->Clear();
  NewFrame->Clear();
}

bool TZetScene::ShouldPresent() const { return MainDraw->LagCount() < MainDraw->MaxLag() / 2; }

void TZetScene::DrawAndWait() {
  if (ShouldPresent()) {
    Draw();
    MainDraw->Flip();
  }
  MainDraw->WaitFrame();
}

void TZetScene::FadeIn(double step) {
  TGlimmerBoard& board = MainBoard();
  // A step that cannot raise the brightness would never end: go straight to full.
  if (!(step > 0)) board.Brightness = std::max<int32_t>(board.Brightness, 100);
  double accumulator = board.Brightness;
  while (board.Brightness < 100) {
    accumulator += step;
    board.Brightness = static_cast<int32_t>(std::min(std::trunc(accumulator), 100.0));
    DrawAndWait();
  }
  Draw();
  MainDraw->Flip();
  FlushInput();
}

void TZetScene::FadeOut(double step) {
  TGlimmerBoard& board = MainBoard();
  // A step that cannot lower the brightness would never end: go straight to black.
  if (!(step > 0)) board.Brightness = std::min<int32_t>(board.Brightness, 0);
  double accumulator = board.Brightness;
  while (board.Brightness > 0) {
    accumulator -= step;
    board.Brightness = static_cast<int32_t>(std::max(std::trunc(accumulator), 0.0));
    DrawAndWait();
  }
  Draw();
  MainDraw->Flip();
  FlushInput();
}

void TZetScene::Flash() {
  TGlimmerBoard& board = MainBoard();
  for (int flash = 0; flash < 2; ++flash) {
    for (int32_t i = 0; i < 10; ++i) {
      board.Brightness = 200 - 10 * i;
      DrawAndWait();
    }
  }
  board.Brightness = 100;
  Draw();
  MainDraw->Flip();
  FlushInput();
}

void TZetScene::ShowWithTransition(int32_t kind) {
  TGlimmerBoard& board = MainBoard();
  if (kind != kTransitionFade) board.Brightness = 100;
  OldFrame->CopyFrom(0, 0, board, kFullBoard);
  Draw();
  NewFrame->CopyFrom(0, 0, board, kFullBoard);
  board.CopyFrom(0, 0, *OldFrame, kFullBoard);
  RunTransition(true, kind);
  FlushInput();
}

void TZetScene::HideWithTransition(int32_t kind) {
  TGlimmerBoard& board = MainBoard();
  Draw();
  OldFrame->CopyFrom(0, 0, board, kFullBoard);
  NewFrame->Clear();
  RunTransition(false, kind);
  board.Brightness = 0;
  Draw();
  FlushInput();
}

void TZetScene::RunTransition(bool show, int32_t kind) {
  if (kind == kTransitionFade) {
    if (!show)
      FadeOut(kTransitionFadeStep);
    else if (MainBoard().Brightness >= 100)
      CrossFade();
    else
      FadeIn(kTransitionFadeStep);
    return;
  }
  if (kind == kTransitionInstant) {
    MainBoard().CopyFrom(0, 0, *NewFrame, kFullBoard);
    MainDraw->Flip();
    return;
  }
  RunSteppedTransition(show, kind);
}

void TZetScene::RunSteppedTransition(bool show, int32_t kind) {
  std::vector<int32_t> blocks;
  if (kind >= kTransitionRandomBlocks && kind <= kTransitionBlocksUp) blocks = TransitionBlockOrder(kind);
  // Kinds 1..8 add pieces every step so that none is lost while lagging;
  // kinds 9..18 redraw the whole screen, which only presented steps need.
  const bool cumulative = kind >= kTransitionRandomBlocks && kind <= kTransitionCentreRectangle;
  const bool redrawn = kind >= kTransitionScrollUp && kind <= kTransitionWave;
  for (int32_t i = 0; i < kTransitionSteps; ++i) {
    const bool present = ShouldPresent();
    if (cumulative || (redrawn && present)) DrawTransitionStep(show, kind, i, blocks);
    if (present) MainDraw->Flip();
    MainDraw->WaitFrame();
  }
}

void TZetScene::DrawTransitionStep(bool show, int32_t kind, int32_t i, const std::vector<int32_t>& blocks) {
  TGlimmerBoard& board = MainBoard();
  const TGlimmerBoard& oldFrame = *OldFrame;
  const TGlimmerBoard& newFrame = *NewFrame;
  switch (kind) {
    case kTransitionRandomBlocks:
    case kTransitionBlocksDown:
    case kTransitionBlocksUp:
      if (i < kTransitionSteps - 1)
        for (int32_t p = kBlocksPerStep * i; p < kBlocksPerStep * (i + 1); ++p)
          CopyTransitionBlock(board, newFrame, blocks[p]);
      break;
    case kTransitionBlinds:
      for (int32_t band = 0; band < 60; ++band)
        CopyRows(board, newFrame, show ? 8 * band + 7 - i / 5 : 8 * band + i / 5, 1);
      break;
    case kTransitionHorizontalComb:
      CopyRows(board, newFrame, 6 * i, 3);
      CopyRows(board, newFrame, 237 - 6 * i, 3);
      break;
    case kTransitionVerticalComb:
      CopyColumns(board, newFrame, 8 * i, 4);
      CopyColumns(board, newFrame, 316 - 8 * i, 4);
      break;
    case kTransitionClosingFrame:
      CopyRows(board, newFrame, 3 * i, 3);
      CopyRows(board, newFrame, 240 - 3 * i, 3);
      CopyColumns(board, newFrame, 4 * i, 4);
      CopyColumns(board, newFrame, 320 - 4 * i, 4);
      break;
    case kTransitionCentreRectangle: {
      const int32_t left = 160 - 4 * i;
      const int32_t top = 120 - 3 * i;
      board.CopyFrom(left, top, newFrame, TRect{left, top, left + 8 * i, top + 6 * i});
      break;
    }
    case kTransitionScrollUp:
      board.CopyFrom(0, -6 * i, oldFrame, kFullBoard);
      board.CopyFrom(0, 240 - 6 * i, newFrame, kFullBoard);
      break;
    case kTransitionScrollDown:
      board.CopyFrom(0, 6 * i - 240, newFrame, kFullBoard);
      board.CopyFrom(0, 6 * i, oldFrame, kFullBoard);
      break;
    case kTransitionScrollLeft:
      board.CopyFrom(-8 * i, 0, oldFrame, kFullBoard);
      board.CopyFrom(320 - 8 * i, 0, newFrame, kFullBoard);
      break;
    case kTransitionScrollRight:
      board.CopyFrom(8 * i - 320, 0, newFrame, kFullBoard);
      board.CopyFrom(8 * i, 0, oldFrame, kFullBoard);
      break;
    case kTransitionSplitVertical:
      if (show) {
        board.CopyFrom(0, 3 * i - 120, newFrame, TRect{0, 0, 320, 120});
        board.CopyFrom(0, 240 - 3 * i, newFrame, TRect{0, 120, 320, 240});
        CopyRows(board, oldFrame, 3 * i, 240 - 6 * i);
      } else {
        board.CopyFrom(0, -3 * i, oldFrame, TRect{0, 0, 320, 120});
        board.CopyFrom(0, 120 + 3 * i, oldFrame, TRect{0, 120, 320, 240});
        CopyRows(board, newFrame, 120 - 3 * i, 6 * i);
      }
      break;
    case kTransitionSplitHorizontal:
      if (show) {
        board.CopyFrom(4 * i - 160, 0, newFrame, TRect{0, 0, 160, 240});
        board.CopyFrom(320 - 4 * i, 0, newFrame, TRect{160, 0, 320, 240});
        CopyColumns(board, oldFrame, 4 * i, 320 - 8 * i);
      } else {
        board.CopyFrom(-4 * i, 0, oldFrame, TRect{0, 0, 160, 240});
        board.CopyFrom(160 + 4 * i, 0, oldFrame, TRect{160, 0, 320, 240});
        CopyColumns(board, newFrame, 160 - 4 * i, 8 * i);
      }
      break;
    case kTransitionSplitFourWays:
      if (show) {
        board.CopyFrom(0, 0, oldFrame, kFullBoard);
        board.CopyFrom(4 * i - 160, 3 * i - 120, newFrame, TRect{0, 0, 160, 120});
        board.CopyFrom(320 - 4 * i, 3 * i - 120, newFrame, TRect{160, 0, 320, 120});
        board.CopyFrom(4 * i - 160, 240 - 3 * i, newFrame, TRect{0, 120, 160, 240});
        board.CopyFrom(320 - 4 * i, 240 - 3 * i, newFrame, TRect{160, 120, 320, 240});
      } else {
        board.CopyFrom(0, 0, newFrame, kFullBoard);
        board.CopyFrom(-4 * i, -3 * i, oldFrame, TRect{0, 0, 160, 120});
        board.CopyFrom(160 + 4 * i, -3 * i, oldFrame, TRect{160, 0, 320, 120});
        board.CopyFrom(-4 * i, 120 + 3 * i, oldFrame, TRect{0, 120, 160, 240});
        board.CopyFrom(160 + 4 * i, 120 + 3 * i, oldFrame, TRect{160, 120, 320, 240});
      }
      break;
    case kTransitionZoom:
      StretchBoard(board, show ? newFrame : oldFrame, ZoomSourceRect(show, i, ZoomFocus()));
      break;
    case kTransitionMosaic:
      DrawMosaic(board, show ? newFrame : oldFrame, show ? 41 - i : i + 1);
      break;
    case kTransitionWave:
      // Amplitude 1 still bends rows by up to two pixels, so the last showing
      // step lays the new picture down straight.
      if (show && i == kTransitionSteps - 1)
        board.CopyFrom(0, 0, newFrame, kFullBoard);
      else
        DrawWave(board, show ? newFrame : oldFrame, show ? 41 - i : i + 1);
      break;
    default:
      break;  // kind 20 and unknown kinds draw nothing
  }
}

void TZetScene::CrossFade() {
  for (int32_t i = 0; i < kTransitionSteps; ++i) {
    if (ShouldPresent()) {
      BlendBoards(MainBoard(), *OldFrame, *NewFrame, static_cast<int32_t>(std::trunc(i * 6.4)));
      MainDraw->Flip();
    }
    MainDraw->WaitFrame();
  }
  FlushInput();
}

}  // namespace kestrel
