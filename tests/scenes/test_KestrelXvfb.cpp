// The real program under a virtual X server: it opens its window for the test
// game and ends cleanly when the window is closed the way a window manager's
// close button closes it (the WM_DELETE_WINDOW message).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TempFolder.h"
#include "fixtures/TestGame.h"
#include "platform/Files.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kXvfb[] = "/usr/bin/Xvfb";


// Starts a program with extra environment entries; stdout and stderr go to `log`.
pid_t Spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const std::string& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
  if (FILE* out = std::fopen(log.c_str(), "w")) {
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
  }
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The display number Xvfb writes to `fd`, or "" when none comes within `seconds`.
std::string ReadDisplayNumber(int fd, int seconds) {
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  return number;
}

// Waits for a child to end; false when it is still running after `seconds`.
bool WaitForExit(pid_t pid, int seconds, int& status) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Stops a child this test started, by its id.
void Stop(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, 5, status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// The few Xlib calls the test makes, taken from the library at run time.
struct Xlib {
  void* library = dlopen("libX11.so.6", RTLD_NOW);
  template <typename F>
  F Get(const char* name) const {
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  }
  decltype(&XOpenDisplay) OpenDisplay = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) CloseDisplay = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
  decltype(&XQueryTree) QueryTree = Get<decltype(&XQueryTree)>("XQueryTree");
  decltype(&XFetchName) FetchName = Get<decltype(&XFetchName)>("XFetchName");
  decltype(&XFree) Free = Get<decltype(&XFree)>("XFree");
  decltype(&XGetWindowAttributes) GetWindowAttributes =
      Get<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
  decltype(&XInternAtom) InternAtom = Get<decltype(&XInternAtom)>("XInternAtom");
  decltype(&XSendEvent) SendEvent = Get<decltype(&XSendEvent)>("XSendEvent");
  decltype(&XFlush) Flush = Get<decltype(&XFlush)>("XFlush");
  decltype(&XGetImage) GetImage = Get<decltype(&XGetImage)>("XGetImage");
  decltype(&XSetErrorHandler) SetErrorHandler = Get<decltype(&XSetErrorHandler)>("XSetErrorHandler");
  ~Xlib() {
    if (library) dlclose(library);
  }
  bool Complete() const {
    return OpenDisplay && CloseDisplay && QueryTree && FetchName && Free && GetWindowAttributes && InternAtom &&
           SendEvent && Flush && GetImage && SetErrorHandler;
  }
};

// The viewable window named `title` below `parent`, or 0.
Window FindWindow(const Xlib& x, Display* display, Window parent, const std::string& title,
                  XWindowAttributes& attributes) {
  Window root = 0, parentOut = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!x.QueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (x.FetchName(display, children[i], &name) && name) {
      if (title == name && x.GetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      x.Free(name);
    }
    if (!found) found = FindWindow(x, display, children[i], title, attributes);
  }
  if (children) x.Free(children);
  return found;
}

// Windows come and go while the program starts; a query on one that just
// went is not an error for this test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// True when the window shows something other than black (the game has drawn).
bool ShowsPicture(const Xlib& x, Display* display, Window window, int width, int height) {
  XImage* image = x.GetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < height && !lit; y += 7)
    for (int x0 = 0; x0 < width && !lit; x0 += 7) lit = (XGetPixel(image, x0, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KestrelUnderXvfb, OpensItsWindowAndClosesCleanlyOnTheCloseButton) {
  const std::string program = platform::ProgramFolder() + "../kestrel";
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "Xvfb is not installed";
  if (!fs::exists(program)) GTEST_SKIP() << "the kestrel program is not built beside the tests";
  Xlib x;
  if (!x.Complete()) GTEST_SKIP() << "libX11 is not available";
  x.SetErrorHandler(IgnoreXError);

  test::TempFolder game;
  test::WriteTestGame(game.Path(), test::kTestGameIni);
  fs::copy_file(program, game.Path() + "kestrel");
  fs::create_directories(game.Path() + "config");

  // Xvfb picks a free display itself and writes its number to the pipe.
  int numberPipe[2];
  ASSERT_EQ(pipe(numberPipe), 0);
  const pid_t server = Spawn({kXvfb, "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "800x600x24",
                              "-nolisten", "tcp"},
                             {}, game.Path() + "xvfb.log");
  close(numberPipe[1]);
  const std::string displayName = ":" + ReadDisplayNumber(numberPipe[0], 15);
  close(numberPipe[0]);
  Display* display = nullptr;
  for (auto end = Clock::now() + std::chrono::seconds(15); !display && displayName != ":" && Clock::now() < end;) {
    display = x.OpenDisplay(displayName.c_str());
    if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!display) {
    Stop(server);
    GTEST_SKIP() << "Xvfb did not start on " << displayName;
  }

  // Test play skips the start-up logo; the title picture is shown.
  const pid_t kestrel = Spawn({game.Path() + "kestrel", "TestPlay", "", "Window"},
                              {"DISPLAY=" + displayName, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "XDG_CONFIG_HOME=" + game.Path() + "config",
                               // libdbus, loaded by SDL's X11 back end, keeps buffers until exit; the
                               // program's own code is leak-checked by the headless whole-run tests.
                               "ASAN_OPTIONS=detect_leaks=0"},
                              game.Path() + "kestrel.log");
  XWindowAttributes attributes{};
  Window window = 0;
  for (auto end = Clock::now() + std::chrono::seconds(60); !window && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = FindWindow(x, display, DefaultRootWindow(display), "Kestrel Test Game", attributes);
  }
  EXPECT_NE(window, 0u) << ReadText(game.Path() + "kestrel.log");
  int status = -1;
  bool ended = false;
  if (window) {
    // Double size in a window: 640x480.
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    // Let the frame loop draw the title picture, then press the close button.
    bool drawn = false;
    for (auto end = Clock::now() + std::chrono::seconds(60); !drawn && Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      drawn = ShowsPicture(x, display, window, attributes.width, attributes.height);
    }
    EXPECT_TRUE(drawn) << "the window stayed black";
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = x.InternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(x.InternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    x.SendEvent(display, window, False, NoEventMask, &close);
    x.Flush(display);
    ended = WaitForExit(kestrel, 30, status);
  }
  if (!ended) Stop(kestrel);
  x.CloseDisplay(display);
  Stop(server);

  const std::string log = ReadText(game.Path() + "kestrel.log");
  ASSERT_TRUE(ended) << "the program did not end after the close\n" << log;
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  // The program's error box writes "caption: text" to stderr too; there must be none.
  EXPECT_EQ(log.find("Kestrel Test Game:"), std::string::npos) << log;
}

}  // namespace
}  // namespace kestrel
