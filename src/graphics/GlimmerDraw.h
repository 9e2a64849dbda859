// The display component: presents the main board each frame, keeps the frame
// clock, pumps the platform's events and carries the reset and abort exceptions.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "data/ErrorMessage.h"
#include "graphics/GlimmerSheet.h"

namespace kestrel {

namespace platform {
class Display;
struct DisplayEvent;
}  // namespace platform

// Unwinds the game to a soft restart (F12, game over, return to title).
class EGlimmerDrawReset : public Exception {
 public:
  EGlimmerDrawReset() : Exception("") {}
};

// Ends the main loop once the application is terminating; shown by no message.
class EGlimmerDrawAbort : public Exception {
 public:
  EGlimmerDrawAbort() : Exception("") {}
};

// A failure of the display platform: "DirectDraw Error(%s)" filled with the platform's text.
class EDirectDrawError : public Exception {
 public:
  explicit EDirectDrawError(const std::string& platformText);
};

// A failure of movie playback: "DirectShow Error(%s)" filled with the
// platform's text, or a plain message such as "Unable to use DirectShow".
class EDirectShowError : public Exception {
 public:
  using Exception::Exception;
};

enum TScreenMode { smWindow = 0, smFullScreen = 1 };

// Puts the game on the screen and keeps its time: owns the 320x240 main
// board, presents it in a window or full screen, paces frames against the
// millisecond clock, handles the display keys (F4, Alt+Enter, F5, F12) and
// enters the game's main routine from the application's idle loop.
class TGlimmerDraw {
 public:
  // Creates the main board; StartTime := now. Uses the active display when
  // `display` is null; the display must outlive this object.
  explicit TGlimmerDraw(platform::Display* display = nullptr);
  ~TGlimmerDraw();
  TGlimmerDraw(const TGlimmerDraw&) = delete;
  TGlimmerDraw& operator=(const TGlimmerDraw&) = delete;

  // Opens the window, switches the screen saver off and applies ScreenMode.
  void Initialize();
  // Restores the screen saver and frees the board (the form's close).
  void CloseQuery();

  // Milliseconds since StartTime.
  uint32_t Elapsed();
  // Frames the game is behind its schedule (negative when ahead), rounded half to even.
  int32_t LagCount();
  // Waits for the next frame time while pumping events.
  void WaitFrame();
  // Starts a new frame schedule now.
  void ResetTiming();
  // Presents Board into DisplayRect.
  void Flip();
  // Handles every waiting event; raises EGlimmerDrawAbort once the application terminates.
  void ProcessMessages();
  // Marks the application terminating and raises EGlimmerDrawAbort.
  [[noreturn]] void AbortMainLoop();
  // Raises EGlimmerDrawReset.
  [[noreturn]] void Reset();
  // Switches between window and full screen.
  void ToggleScreenMode();

  // One idle pass of the application: enters OnMain and then WaitFrame unless
  // already inside; swallows a reset. Other exceptions pass on.
  void AppIdle();
  // The application's handler for an exception that escaped: leaves full
  // screen, shows the message (none for an abort) and terminates.
  void AppException(std::exception_ptr error);
  // The application's run loop: idle passes until it terminates. Returns the
  // exit code (1 after an error was shown).
  int Run();
  // Tells the application to end after the current idle pass (the form closes).
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  int32_t FrameRate() const { return frameRate_; }
  // Ignores values <= 0; sets FrameInterval.
  void SetFrameRate(int32_t rate);
  int32_t MaxLag() const { return maxLag_; }
  // Stores 1 for any value below 2.
  void SetMaxLag(int32_t lag);
  TScreenMode ScreenMode() const { return screenMode_; }
  void SetScreenMode(TScreenMode mode);
  bool ScreenZoom() const { return screenZoom_; }
  void SetScreenZoom(bool zoom);
  bool LowResolution() const { return lowResolution_; }
  void SetLowResolution(bool low);
  bool UseMovie() const { return useMovie_; }
  void SetUseMovie(bool use);
  // The window caption and the caption of message boxes.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  // Movie playback: declared here, built with the movie player.
  // Plays a movie file in the board rectangle (left, top, width, height) to its end.
  void PlayMovie(const std::string& fileName, int32_t left, int32_t top, int32_t width, int32_t height);
  // Makes the movie player ready when it is not.
  void CreateMovieGraph();
  // Releases the movie player.
  void ReleaseMovieGraph();
  // Places a playing movie over DisplayRect.
  void PlaceMovieWindow();

  // The main composition board, 320x240; every scene draws here.
  std::unique_ptr<TGlimmerBoard> Board;
  // Where the board is presented, in presentation pixels.
  TRect DisplayRect{0, 0, kBoardWidth, kBoardHeight};
  uint32_t StartTime = 0;     // platform ms at construction
  uint32_t BaseTime = 0;      // ms after StartTime where the current schedule starts
  int32_t FrameCount = 0;     // frames completed since BaseTime
  double FrameInterval = 50;  // ms
  bool InMain = false;
  bool SavedScreenSaver = true;
  TRect MovieRect{};         // board pixels; empty when no movie plays
  bool MoviePlaying = false;
  // The game's frame routine, called from AppIdle.
  std::function<void()> OnMain;
  // Called after every change of presentation mode.
  std::function<void()> OnModeChange;

 private:
  void ApplyScreenMode();
  void SizeWindow();
  void SetFullScreenDisplayRect();
  void UpdateCursor();
  void HandleEvent(const platform::DisplayEvent& event);
  void KeyDown(int key, bool alt);

  platform::Display* display_;
  int32_t frameRate_ = 20;
  int32_t maxLag_ = 4;
  TScreenMode screenMode_ = smFullScreen;
  bool screenZoom_ = false;
  bool lowResolution_ = true;
  bool useMovie_ = true;
  bool initialized_ = false;
  bool terminated_ = false;
  int exitCode_ = 0;
  std::string title_;
};

// The program's display component.
extern TGlimmerDraw* MainDraw;

}  // namespace kestrel
