// The message window: text codes, typing pace, choices, number input and
// placement, on the headless platform.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/AssertionFailure.h"
#include "data/ErrorMessage.h"
#include "data/StartupGlobals.h"
#include "scenes/GameWindows.h"
#include "scenes/WindowFixtures.h"

namespace kestrel {
namespace {

using test::HeadlessStage;

// Bits for MainInput's Pressed, Held and Repeat masks as Frame sets them; the cases combine them
// with |.
constexpr uint32_t kDown = 0x1, kRight = 0x4, kUp = 0x8, kDecision = 0x10, kCancel = 0x20, kShift = 0x100;

// A message window that records every piece it draws with the frame it was drawn in.
class MessageRecorder : public TZetMessageWindow {
 public:
  // Only the frame, x and text are kept, so the expected pieces ignore y and colour.
  struct Piece {
    int frame;
    int32_t x;
    std::string text;
    bool operator==(const Piece&) const = default;
  };
  void DrawText(int32_t x, int32_t y, std::string_view text, int32_t colour, bool immediate) override {
    // frame is the counter that Frame() raises before each update, so the first frame's pieces
    // carry 1.
    pieces.push_back({frame, x, std::string(text)});
    TZetMessageWindow::DrawText(x, y, text, colour, immediate);
  }
  // Joins the pieces so tests can check the typed text however it was split.
  std::string AllText() const {
    std::string all;
    for (const Piece& p : pieces) all += p.text;
    return all;
  }

  std::vector<Piece> pieces;
  int frame = 0;
};

class MessageTest : public ::testing::Test {
 protected:
  MessageTest()
      : system_(std::make_unique<test::FixedGraphicPort>(stage_.graphic.get())), scope_(ZetgSystem, &system_) {
    system_.SetAudio(&audio_);
    system_.SceneId = 1;  // outside the field: the window opens at once at the top
    SetWindowPartyView(&party_);
  }
  ~MessageTest() override {
    SetWindowPartyView(nullptr);
    // TestPlayMode is global, so it is reset here in case a test fails before resetting it itself.
    TestPlayMode = false;
  }

  // One frame with the given input.
  void Frame(uint32_t pressed = 0, uint32_t held = 0, uint32_t repeat = 0) {
    // Raised before the update, so pieces drawn in the first call are stamped 1.
    ++window_.frame;
    MainInput->Pressed = pressed;
    MainInput->Held = held;
    MainInput->Repeat = repeat;
    window_.Update();
    // All three masks are cleared after the update, so keys count for one frame only.
    MainInput->Pressed = MainInput->Held = MainInput->Repeat = 0;
  }
  // Frames until the window waits for an answer (at most 200).
  void TypeAll() {
    // Stops once every line is typed, or after 200 frames; one more frame follows, after which the
    // choice tests expect input to be on.
    for (int i = 0; i < 200 && window_.LineIndex < window_.LineCount(); ++i) Frame();
    Frame();
  }
  int Sounds(const char* name) const { return HeadlessStage::SoundCount(audio_, name); }

  HeadlessStage stage_;
  test::WindowDataBase db_;
  testing::AudioRecorder audio_;
  TZetgSystem system_;
  testing::ScopedGlobal<TZetgSystem> scope_;
  test::FakePartyView party_;
  MessageRecorder window_;
};

// position starts at the bracket and ends past the closing bracket, or at the end of the text when
// there is none.
TEST(MessageBracketTest, ReadsTheNumberInBracketsWithoutPassingTheEnd) {
  struct Case {
    std::string text;
    int32_t value;
    size_t end;
  };
  // "x[3]" does not start with a bracket, so it gives -1 and leaves position at 0; "[3a]" stops
  // reading at the letter but still ends past the bracket; a value that is too long is clamped to
  // 999999999.
  const Case cases[] = {{"[12]x", 12, 4}, {"[]", -1, 2},  {"x[3]", -1, 0}, {"[3a]", 3, 4},
                        {"[-5]", -5, 4},  {"[12", 12, 3}, {"[", -1, 1},    {"[99999999999]", 999999999, 13},
                        {"", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t position = 0;
    EXPECT_EQ(TZetMessageWindow::ReadBracketNumber(c.text, position), c.value);
    EXPECT_EQ(position, c.end);
  }
}

TEST_F(MessageTest, AddLineExpandsVariablesNamesAndHalfSpaces) {
  system_.SetVariable(3, 42);
  system_.SetVariable(7, 9);
  party_.leader = 2;
  struct Case {
    std::string text, line;
  };
  // \V and \v expand a variable even without a closing bracket; \N[0] names the leader, hero 2
  // here; the "a\x01" "b" split keeps the b from joining the hex escape; a colour code is left in
  // the line.
  const Case cases[] = {
      {"\\V[3]x", "42x"},
      {"\\v[7", "9"},
      {"\\V", "0"},
      {"a\\_b",
       "a\x01"
       "b"},
      {"\\N[0]!", "Bob!"},
      {"\\n[1]", "Alice"},
      {"\\\\N[1]", "\\Alice"},  // the second backslash and the N still form a name code
      {"50\\\\", "50\\\\"},
      {"\\C[2]", "\\C[2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Open clears the previous case's line, so each case holds exactly one.
    window_.Open();
    window_.AddLine(c.text);
    ASSERT_EQ(window_.LineCount(), 1);
    EXPECT_EQ(window_.Lines[0], c.line);
  }
  window_.Open();
  // A name code for a hero that does not exist throws, and the message is the kMissingHero string.
  try {
    window_.AddLine("\\N[99]");
    FAIL() << "a missing hero must raise";
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.what()), LoadStr(strings::kMissingHero));
  }
}

TEST_F(MessageTest, AFifthLineIsIgnoredButAFifthChoiceStillCounts) {
  window_.Open();
  // Only four lines are kept; the fifth AddLine is dropped.
  for (int i = 0; i < 5; ++i) window_.AddLine("line");
  EXPECT_EQ(window_.LineCount(), 4);
  window_.Open();
  window_.AddLine("Which?");
  // The window keeps four lines, but all five choices count as items.
  for (int i = 0; i < 5; ++i) window_.AddChoice("c");
  EXPECT_EQ(window_.LineCount(), 4);
  EXPECT_EQ(window_.ItemCount, 5);
  // The question line pushes the top margin down to 24, and choices are indented by two spaces.
  EXPECT_EQ(window_.TopMargin, 24);
  EXPECT_EQ(window_.Lines[1], "  c");
}

TEST_F(MessageTest, TypingSpeedDecidesTheFramesEachPieceAppearsIn) {
  using Piece = MessageRecorder::Piece;
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"abcd", {{1, 8, "ab"}, {2, 20, "cd"}}},    // speed 1: two characters a step
      {"\\S[2]ab", {{1, 8, "a"}, {3, 14, "b"}}},  // speed 2: one frame of delay after each
      {"\\S[4]ab", {{1, 8, "a"}, {4, 14, "b"}}},  // speed 4: two frames
      {"\\S[0]ab", {{1, 8, "ab"}}},               // \S[0] is speed 1
      {"a\\.b", {{1, 8, "a"}, {18, 14, "b"}}},    // \. waits 15 frames
      {"$Ab", {{1, 8, "$A"}, {2, 20, "b"}}},      // a glyph is one 12-pixel piece
      {"$$x", {{1, 8, "$$"}, {2, 14, "x"}}},      // "$$" is a 6-pixel "$"
      {"a\\\\b", {{1, 8, "a"}, {2, 14, "\\b"}}},  // "\\" shows one backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window_.Open();
    // Pieces and the frame counter are reset so each case's frames start at 1.
    window_.pieces.clear();
    window_.frame = 0;
    window_.AddLine(c.text);
    // Thirty frames cover every case, the 15-frame pause of \. included.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(window_.pieces, c.pieces);
  }
}

TEST_F(MessageTest, ColourAndSpeedCodesStayInRange) {
  struct Case {
    std::string text;
    int32_t colour, speed;
  };
  // Colours run from 0 to 19, and 25 leaves the colour at 0; speeds are clamped to 1 to 20, so 99
  // gives 20 and 0 gives 1.
  const Case cases[] = {{"\\C[25]a", 0, 1},  {"\\C[5]a", 5, 1}, {"\\c[19]a", 19, 1},
                        {"\\S[99]a", 0, 20}, {"\\s[0]a", 0, 1}, {"\\S[7]a", 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window_.Open();
    window_.AddLine(c.text);
    // One frame is enough to read the codes at the start of the line.
    Frame();
    EXPECT_EQ(window_.TextColour, c.colour);
    EXPECT_EQ(window_.TextSpeed, c.speed);
  }
}

TEST_F(MessageTest, ShiftInTestPlayTypesEveryLineAtOnceWithoutPauses) {
  TestPlayMode = true;
  window_.Open();
  window_.AddLine("ab\\.cd");
  window_.AddLine("ef\\|gh");
  // Shift held in test play types both lines in the first frame, passing over the \. and \|
  // pauses.
  Frame(0, kShift);
  EXPECT_EQ(window_.LineIndex, 2);
  // The wait codes add no text of their own.
  EXPECT_EQ(window_.AllText(), "abcdefgh");
  for (const auto& piece : window_.pieces) EXPECT_EQ(piece.frame, 1);

  // Outside test play Shift changes nothing.
  TestPlayMode = false;
  window_.Open();
  window_.AddLine("abcd");
  Frame(0, kShift);
  // Outside test play one frame types only part of the first line.
  EXPECT_EQ(window_.LineIndex, 0);
}

TEST_F(MessageTest, ASixtyCharacterLineStopsDrawingAtX298ButIsConsumed) {
  window_.Open();
  // At 6 pixels a character, the 60 'a's would need 360 pixels.
  window_.AddLine(std::string(60, 'a'));
  for (int i = 0; i < 40; ++i) Frame();
  // All 60 characters are consumed within 40 frames, though only 50 are drawn.
  EXPECT_EQ(window_.LineIndex, 1);
  size_t characters = 0;
  for (const auto& piece : window_.pieces) {
    EXPECT_LE(piece.x - 8, 298);
    characters += piece.text.size();
  }
  EXPECT_EQ(characters, 50u);
  // Fifty 6-pixel characters end at 300; the last two-character piece starts 288 pixels past the
  // margin.
  EXPECT_EQ(window_.pieces.back().x, 8 + 288);
}

TEST_F(MessageTest, APlainMessageClosesOnDecisionAndKeepsInputOff) {
  window_.Open();
  window_.AddLine("Hello");
  TypeAll();
  // A message without choices waits for decision with cursor input off.
  EXPECT_FALSE(window_.InputEnabled);
  EXPECT_TRUE(window_.Ready());
  Frame(kDecision);
  EXPECT_EQ(window_.CloseStep, 1);
  // Closing a plain message plays no decision sound.
  EXPECT_EQ(Sounds(test::kDecisionSound), 0);
}

TEST_F(MessageTest, ChoicesAnswerThroughTheHandleAndCancelValue) {
  struct Case {
    const char* name;
    int32_t cancelValue;
    uint32_t pressed;
    uint8_t answer;  // 255: nothing stored
    bool closes;
    int cancelSounds;
  };
  // Cancel stores CancelValue - 1, so 5 stores 4 and 2 stores 1; with CancelValue 0 cancel is
  // ignored; pressed together with decision, cancel wins.
  const Case cases[] = {
      {"cancel value 5 answers 4", 5, kCancel, 4, true, 1},
      {"cancel value 0 does nothing", 0, kCancel, 255, false, 0},
      {"decision takes the cursor", 0, kDecision, 0, true, 0},
      {"cancel pressed with decision wins", 2, kDecision | kCancel, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three bytes set to 255, so an untouched slot reads 255; the handle aims at slot 2.
    auto slots = std::make_shared<TZetBranchSlots>(3, 255);
    window_.Open();
    window_.AddLine("Go?");
    window_.AddChoice("Yes");
    window_.AddChoice("No");
    window_.CancelValue = c.cancelValue;
    window_.ResultByte = TZetResultHandle(slots, 2);
    TypeAll();
    ASSERT_TRUE(window_.InputEnabled);
    const int cancelBefore = Sounds(test::kCancelSound);
    Frame(c.pressed);
    EXPECT_EQ((*slots)[2], c.answer);
    EXPECT_EQ(window_.CloseStep > 0, c.closes);
    EXPECT_EQ(Sounds(test::kCancelSound) - cancelBefore, c.cancelSounds);
  }
}

TEST_F(MessageTest, AnAnswerForAFrameThatIsGoneIsDropped) {
  auto slots = std::make_shared<TZetBranchSlots>(1, 255);
  window_.Open();
  window_.AddChoice("Yes");
  window_.ResultByte = TZetResultHandle(slots, 0);
  TypeAll();
  // The test drops its pointer to the slots before deciding; the window must still close.
  slots.reset();
  Frame(kDecision);
  EXPECT_EQ(window_.CloseStep, 1);

  // A slot past the frame's bytes is not written either.
  auto small = std::make_shared<TZetBranchSlots>(1, 255);
  // Store returns false for a slot past the one byte and leaves byte 0 at 255.
  EXPECT_FALSE(TZetResultHandle(small, 5).Store(1));
  EXPECT_EQ((*small)[0], 255);
}

TEST_F(MessageTest, AChoiceWithoutADestinationIsAnInternalError) {
  window_.Open();
  window_.AddChoice("Yes");
  TypeAll();
  // Deciding on a choice when no ResultByte was given throws EAssertionFailed.
  EXPECT_THROW(Frame(kDecision), EAssertionFailed);
}

TEST_F(MessageTest, TheInnRefusesToStayWithTooLittleGold) {
  auto slots = std::make_shared<TZetBranchSlots>(1, 255);
  window_.Open();
  window_.AddChoice("Stay");
  window_.AddChoice("Leave");
  window_.ResultByte = TZetResultHandle(slots, 0);
  window_.InnPending = true;
  window_.InnPrice = 100;
  party_.gold = 99;
  TypeAll();
  // With 99 gold against a price of 100, decision buzzes, the window stays open and nothing is
  // stored.
  Frame(kDecision);
  EXPECT_EQ(Sounds(test::kBuzzerSound), 1);
  EXPECT_TRUE(window_.Ready());
  EXPECT_EQ((*slots)[0], 255);
  party_.gold = 100;
  // Gold equal to the price is enough; answer 0 is stored.
  Frame(kDecision);
  EXPECT_EQ((*slots)[0], 0);
}

TEST_F(MessageTest, NumberInputStartsAtZeroesAndTurnsDigitsAround) {
  window_.Open();
  window_.AddLine("How many?");
  // Three digits stored into variable 7; the digits become the window's columns.
  window_.SetNumberInput(7, 3);
  TypeAll();
  ASSERT_TRUE(window_.InputEnabled);
  EXPECT_EQ(window_.ColumnCount, 3);
  window_.pieces.clear();
  window_.Paint();
  // The value is painted padded with zeroes to the digit count.
  EXPECT_EQ(window_.AllText(), "000");

  struct Case {
    int32_t value, digit;
    uint32_t repeat;
    int32_t expected;
  };
  // Digit 0 is the leftmost: down on it turns 0 into 9, giving 900; digit 2 is the ones.
  const Case cases[] = {
      {0, 2, kUp, 1},     {9, 2, kUp, 0},          // up on 9 gives 0
      {0, 0, kDown, 900}, {5, 2, kUp | kDown, 6},  // up wins over down
      {123, 1, kUp, 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    window_.NumberValue = c.value;
    window_.CursorIndex = c.digit;
    Frame(0, 0, c.repeat);
    EXPECT_EQ(window_.NumberValue, c.expected);
  }
  // The last case left the cursor on digit 1, so right moves it to 2.
  Frame(0, 0, kRight);
  EXPECT_EQ(window_.CursorIndex, 2);
  // Decision writes the last value, 133, into variable 7 and starts the close.
  Frame(kDecision);
  EXPECT_EQ(system_.GetVariable(7), 133);
  EXPECT_EQ(window_.CloseStep, 1);
}

TEST_F(MessageTest, NumberInputWidthIsClampedToNineDigits) {
  window_.Open();
  window_.SetNumberInput(1, 12);
  // Twelve digits are clamped to nine.
  EXPECT_EQ(window_.NumberDigits, 9);
  window_.NumberDigits = 40;  // set directly by a caller
  TypeAll();
  // A width set directly is clamped again when input starts.
  EXPECT_EQ(window_.ColumnCount, 9);
  window_.NumberValue = 999999999;
  window_.CursorIndex = 0;
  Frame(0, 0, kUp);
  // Up on the top digit turns 9 into 0, leaving 099999999, which is 99999999.
  EXPECT_EQ(window_.NumberValue, 99999999);
}

TEST_F(MessageTest, OnTheFieldThePartysScreenYPlacesTheWindow) {
  system_.SceneId = 0;
  struct Case {
    int32_t setting, screenY, position;
  };
  // The window moves away from the party: setting 2 keeps the bottom until the party is at 152,
  // setting 0 leaves the top at 100, and setting 1 goes to the bottom at 100 but the top at 120.
  const Case cases[] = {{2, 100, 2}, {2, 112, 2}, {2, 130, 2}, {2, 152, 0}, {0, 130, 0},
                        {0, 100, 2}, {1, 100, 2}, {1, 120, 0}, {7, 130, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " y " << c.screenY);
    // Hidden first, so each Open starts fresh and animates from step 1.
    window_.Hide();
    system_.MessagePosition = c.setting;
    party_.screenY = c.screenY;
    window_.Open();
    EXPECT_EQ(window_.Position, c.position);
    // Each position is 80 pixels below the one before it.
    EXPECT_EQ(window_.Y, c.position * 80);
    EXPECT_EQ(window_.OpenStep, 1);  // animated on the field
  }
  // A message that follows in the same frame reuses the open window.
  window_.Open();
  EXPECT_EQ(window_.OpenStep, 8);
}

TEST_F(MessageTest, TheGoldCodeOpensTheGoldWindowOnTheField) {
  system_.SceneId = 0;
  party_.screenY = 200;  // the window goes to the top, the gold to the bottom
  window_.Open();
  window_.AddLine("\\$Buy?");
  EXPECT_TRUE(window_.GoldWindow.Visible());
  // The message takes the top, so the gold window goes to the bottom at y 208.
  EXPECT_EQ(window_.GoldWindow.Y, 208);
  window_.Hide();
  // Hiding the message window hides the gold window too.
  EXPECT_FALSE(window_.GoldWindow.Visible());
}

}  // namespace
}  // namespace kestrel
