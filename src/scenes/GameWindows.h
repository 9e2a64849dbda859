// The windows of the game: the window base with its rows, cursor, scrolling
// and opening squeeze, the gold window, the message window with its text
// codes, choices and number input, the message pool, and the help window.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/GlimmerSheet.h"
#include "world/ZGD_World.h"

namespace kestrel {

class TZetSystemGraphic;

// ---------------------------------------------------------------------------
// What the windows read of the party and the heroes.

// The party and hero facts the windows show. The live party and heroes
// answer by default; a test may install its own view.
class TZetWindowPartyView {
 public:
  virtual ~TZetWindowPartyView() = default;
  // The party's gold.
  virtual int32_t Gold() = 0;
  // The hero id of the party's leader; 0 when the party is empty.
  virtual int32_t LeaderId() = 0;
  // The shown name of a hero; raises the missing-hero message for an id that does not exist.
  virtual std::string HeroName(int32_t heroId) = 0;
  // The party's sprite bottom edge on the screen, in board pixels.
  virtual int32_t PartyScreenY() = 0;
};

// The view in use: the one installed with SetWindowPartyView, else the live party's answers.
TZetWindowPartyView& WindowPartyView();
// Installs a view (not owned); null restores the live party's answers.
void SetWindowPartyView(TZetWindowPartyView* view);

// ---------------------------------------------------------------------------
// Where a choice's answer goes.

// The branch-slot bytes of one interpreter frame. The frame owns them through
// a shared pointer; a message window holds only a weak reference.
using TZetBranchSlots = std::vector<uint8_t>;

// A handle on one branch slot of one interpreter frame: the window writes
// the answer there without keeping an address into the frame's storage, and
// a handle whose frame is gone writes nothing.
class TZetResultHandle {
 public:
  TZetResultHandle() = default;
  TZetResultHandle(const std::shared_ptr<TZetBranchSlots>& frame, int32_t slot) : frame_(frame), slot_(slot) {}

  // True when a destination was given (even if its frame is gone since).
  bool Assigned() const { return slot_ >= 0; }
  // Writes the value when the frame still exists and holds the slot; false otherwise.
  bool Store(uint8_t value) const;
  void Reset() {
    frame_.reset();
    slot_ = -1;
  }

 private:
  std::weak_ptr<TZetBranchSlots> frame_;
  int32_t slot_ = -1;
};

// ---------------------------------------------------------------------------

// The base of every window: four indexed sheets (the composed window image,
// a copy of its frame and background, a content ring one row taller than the
// window, and a backing for the translucent background), items in rows and
// columns, a blinking cursor moved by the input's repeat bits, smooth
// scrolling, the opening and closing squeeze and the scroll arrows.
class TZetWindow {
 public:
  // Rows and margins, in pixels.
  static constexpr int32_t kRowHeight = 16;
  static constexpr int32_t kCompactRowHeight = 15;
  static constexpr int32_t kOpenSteps = 8;
  static constexpr int32_t kScrollSpeed = 4;       // pixels a frame
  static constexpr int32_t kBlinkFrames = 10;      // frames per cursor frame
  static constexpr int32_t kArrowBlinkFrames = 20; // frames on, then off
  static constexpr int32_t kTranslucentOpacity = 160;

  // Makes the four (empty) sheets; one column.
  TZetWindow();
  virtual ~TZetWindow();
  TZetWindow(const TZetWindow&) = delete;
  TZetWindow& operator=(const TZetWindow&) = delete;

  // Prepares the window at (x, y) with the size given; animate starts the
  // opening squeeze, otherwise the window is open at once.
  void Setup(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);
  // Setup, then Refresh.
  void SetupAndRefresh(int32_t x, int32_t y, int32_t width, int32_t height, bool animate);

  // The cursor rectangle of an item, in window coordinates.
  virtual void ItemRect(int32_t index, TRect& rect) const;
  // The rectangle of an item in the content ring.
  virtual void ContentItemRect(int32_t index, TRect& rect) const;
  // Draws one item's text into the content sheet at (x, y); nothing in the base.
  virtual void DrawItem(int32_t x, int32_t y, int32_t index);
  // Brings the row below the page into the ring and starts scrolling up the view.
  virtual void ScrollDown();
  // Brings the row above the page into the ring and starts scrolling down the view.
  virtual void ScrollUp();
  // Moves the cursor from the input's repeat bits, then scrolls one row when it left the page.
  virtual void MoveCursor();
  // Rebuilds the composed sheet from the background and the ring at the current scroll offset.
  virtual void ComposeScrolled();
  // The cursor movement of windows that set CustomInputFlag; nothing in the base.
  virtual void CustomInput();
  // Redraws the background and every visible item.
  virtual void Refresh();
  // Closes at once: the sheets lose their images.
  virtual void Hide();
  // Starts the closing squeeze (only while Visible).
  virtual void Close();
  // One frame: the open and close animation, the cursor and the scrolling.
  virtual void Update();
  // Draws the window onto the main board.
  virtual void Paint();
  // Draws a text into the content sheet; immediate also copies it to the
  // composed sheet while the list is not scrolled.
  virtual void DrawText(int32_t x, int32_t y, std::string_view text, int32_t colour, bool immediate);

  // Restores an item's place on the composed sheet, with the cursor when asked.
  void RedrawItem(int32_t index, bool withCursor);
  // True from Setup until Hide.
  bool Visible() const { return ComposedSheet.Width() > 0; }
  // Visible, fully open and not closing.
  bool Ready() const { return Visible() && OpenStep == kOpenSteps && CloseStep == 0; }
  // Moves the cursor to an item (at most the last), scrolling it into view.
  void SetIndex(int32_t index);
  // Makes `row` the first visible row and refreshes.
  void SetTopRow(int32_t row);
  // Shows or hides the cursor; hiding also disables input.
  void SetCursorVisible(bool visible);
  // Enables or disables input; enabling also shows the cursor.
  void SetInputEnabled(bool enabled);
  // The drawn rectangle on the board at the current animation step (empty when nothing shows).
  TRect PaintRect() const;

  int32_t ColumnCount = 1;
  TGlimmerSheet ComposedSheet;    // frame, background, cursor and text; Transparent
  TGlimmerSheet BackgroundSheet;  // frame and background, to erase parts of the composed sheet
  TGlimmerSheet ContentSheet;     // item text as a ring of PageRows + 1 rows; Transparent
  int32_t X = 0, Y = 0;           // board pixels
  int32_t Width = 0, Height = 0;  // pixels
  int32_t ColumnWidth = 0;        // pixels
  int32_t RowHeight = kRowHeight; // pixels
  int32_t PageRows = 0;           // rows that fit
  int32_t LeftMargin = 8;         // pixels
  int32_t TopMargin = 8;          // pixels
  int32_t ItemWidth = 0;          // pixels
  int32_t CursorHeight = 16;      // pixels
  int32_t ItemCount = 0;
  int32_t CursorIndex = 0;        // reading order, 0-based
  int32_t TopRow = 0;
  int32_t ScrollOffset = 0;       // pixels left to scroll: positive after ScrollUp, negative after ScrollDown
  bool CursorVisible = false;
  bool InputEnabled = false;
  int32_t BlinkCounter = 0;       // frames
  int32_t OpenStep = 0;           // 0 closed, 1..7 opening, 8 open
  int32_t CloseStep = 0;          // 0 not closing, 1..8 closing
  int32_t FrameCounter = 0;       // Update calls since Setup
  TGlimmerSheet BackingSheet;     // painted under the composed sheet
  int32_t TextTop = 8;            // pixels
  int32_t LinePitch = 16;         // pixels
  int32_t MessageTransparent = 0; // the live message transparency at Setup; 1 = transparent
  bool CustomInputFlag = false;

 protected:
  // The system graphic the window draws with; null when there is none.
  static TZetSystemGraphic* Graphic();
};

// Shows the party's gold with the currency word.
class TZetGoldWindow : public TZetWindow {
 public:
  // The base Refresh, then (when fully open) the amount and the currency word.
  void Refresh() override;
  // The base Update, then Refresh when the window became or stopped being Ready.
  void Update() override;
};

// The window that shows the events' texts: up to four lines typed with
// inline codes, then a choice list or a number input.
class TZetMessageWindow : public TZetWindow {
 public:
  static constexpr int32_t kMaxLines = 4;
  static constexpr int32_t kMaxNumberDigits = 9;  // so the entered value fits 32 bits
  static constexpr int32_t kMaxTextSpeed = 20;

  // The gold window and an empty line list; Position from the live state.
  TZetMessageWindow();

  // Prepares the 80-pixel window at its place and empties it.
  void Open();
  // Prepares the one-line window at the top of the board and empties it.
  void OpenSingleLine();
  // Queues a line after expanding its variable and name codes (at most four lines).
  void AddLine(const std::string& text);
  // Queues a choice row ("  " + text) and counts it.
  void AddChoice(const std::string& text);
  // Sets up a number input into `variable` with `digits` digits (0..9).
  void SetNumberInput(int32_t variable, int32_t digits);
  int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
  // Opens the gold window in the field scene unless it is already open.
  void ShowGoldWindow();

  // Empties the lines, hides the gold window and forgets KeptOpen.
  void Hide() override;
  // Closes the gold window and the window; in battle it hides at once.
  void Close() override;
  // Typing, keys, choices and number input.
  void Update() override;
  // The window, the number digits, the face, the continue arrow and the gold window.
  void Paint() override;

  // The value of a "[n]" at `position` (moved past it); -1 without "[" or for "[]".
  static int32_t ReadBracketNumber(std::string_view text, size_t& position);

  TZetGoldWindow GoldWindow;
  std::vector<std::string> Lines;
  int32_t LineIndex = 0;    // line being typed
  int32_t CharIndex = 0;    // byte position in that line
  int32_t TextX = 0;        // pixels from the text origin
  int32_t Position = 2;     // 0 top, 1 middle, 2 bottom
  int32_t TextColour = 0;   // swatch 0..19
  int32_t TextSpeed = 1;    // 1..20; 0 in the one-line window
  int32_t TypeDelay = 0;    // frames
  bool WaitForKey = false;
  bool CloseWithoutKey = false;
  int32_t CancelValue = 0;  // 0: Cancel does nothing; n: Cancel answers n - 1
  TZetResultHandle ResultByte;
  int32_t NumberValue = 0;
  int32_t NumberDigits = 0;  // 0: no number input
  int32_t NumberVariable = 0;
  bool InnPending = false;
  int32_t InnPrice = 0;     // gold
  bool KeptOpen = false;

 private:
  enum class TStep { kContinue, kStop };
  // The lines, codes and answers of an empty window.
  void ResetText(int32_t textSpeed);
  // One typing step on the current line.
  TStep TypeStep(bool& instant);
  // The digit changes of the number input.
  void UpdateNumberInput();
  // The number input's value as its digits.
  std::string NumberText() const;
  // Stores a choice answer; raises an internal error without a destination.
  void StoreResult(int32_t value);
  // A face is shown in the window, and on which side.
  bool FaceShown() const;
  bool FaceOnLeft() const;
};

// A first-in first-out queue of lines made while no window is at hand
// (level-up and victory texts); the interpreters drain it into the message window.
class TZetMessagePool : public TZetgMessageSink {
 public:
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  void Clear() { lines_.clear(); }
  // Appends a line; an empty line is a page break.
  void Add(const std::string& line) override { lines_.push_back(line); }
  // Takes the oldest line out; "" when the pool is empty.
  std::string PopFirst();

 private:
  std::deque<std::string> lines_;
};

// A one-line description box.
class TZetHelpWindow : public TZetWindow {
 public:
  // Shows a text, spaces as half spaces; refreshes only when the text changed.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  // The base Refresh, then the text.
  void Refresh() override;
  // Forgets the text, then the base Hide.
  void Hide() override;

 private:
  std::string text_;
};

// The program's message window and message pool.
extern TZetMessageWindow* MessageWindow;
extern TZetMessagePool* MessagePool;

}  // namespace kestrel
