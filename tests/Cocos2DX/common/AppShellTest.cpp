/*
 * Tests the application shell from startup to its last-resort error handling. The startup tests
 * fill the settings store, let settleStartupSettings choose a resolution, and then read back the
 * store and the shared size objects. The event test passes an event from a second thread to the
 * frame loop. Tests whose subject ends the process run it in a forked child, while the parent
 * judges the exit status and the text or file left behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "Cocos2DX/common/AppDelegate.h"
#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Emulator/EmuEvent.h"
#include "tests/Cocos2DX/common/FakeDisplay.h"

USING_NS_CC;
using kestest::DisplayFixture;

namespace {

CCUserDefault *settings() { return CCUserDefault::sharedUserDefault(); }

// One startup and its expected outcome. The expected portrait and landscape sizes are the settled
// size with its sides ordered: 1366x768 gives 768x1366 and 1366x768. landscapeWindow is 0 just for
// the rows that settle on a size higher than wide.
struct StartCase {
  const char *name;
  std::vector<DisplayMode> modes;
  bool firstRun;
  int storedWidth, storedHeight;  // 0: nothing stored
  int width, height;              // settled
  int landscapeWindow;
  int portraitW, portraitH, landscapeW, landscapeH;
};

TEST(StartupSettingsTest, SettlesTheResolutionAndTheWindowSizes) {
  const std::vector<DisplayMode> desk = DisplayFixture::standardModes();
  // Has no mode 768 high, so a first run must fall back to 800x600 even though 1920x1080 is
  // listed.
  const std::vector<DisplayMode> no768 = {{800, 600, 24, 60}, {1920, 1080, 24, 60}};
  const StartCase cases[] = {
      // The last mode 768 high and wider than 768 wins on the first run.
      {"first run", desk, true, 0, 0, 1366, 768, 1, 768, 1366, 1366, 768},
      {"first run without a 768 mode", no768, true, 0, 0, 800, 600, 1, 600, 800, 800, 600},
      {"first run without modes", {}, true, 0, 0, 800, 600, 1, 600, 800, 800, 600},
      {"stored size kept", desk, false, 1280, 1024, 1280, 1024, 1, 1024, 1280, 1280, 1024},
      {"too low", desk, false, 1024, 500, 800, 600, 1, 600, 800, 800, 600},
      {"portrait", desk, false, 900, 1200, 900, 1200, 0, 900, 1200, 1200, 900},
      {"portrait too narrow", desk, false, 600, 800, 800, 600, 1, 600, 800, 800, 600},
      {"hand-edited huge", desk, false, 100000, 100000, 1920, 1080, 1, 1080, 1920, 1920, 1080},
      {"portrait too tall", desk, false, 1000, 5000, 1000, 1920, 0, 1000, 1920, 1920, 1000},
  };
  for (const StartCase &c : cases) {
    DisplayFixture f(c.modes);
    if (!c.firstRun) {
      // This flag marks the store as already set up; without it the row would count as a first run
      // and its stored size would be erased.
      settings()->setBoolForKey("doOnceAgain", true);
      settings()->setBoolForKey("fullScreen", false);
      settings()->setIntegerForKey("resolutionWidth", c.storedWidth);
      settings()->setIntegerForKey("resolutionHeight", c.storedHeight);
      settings()->flush();
    } else {
      settings()->setStringForKey("leftOver", "x");  // a first run starts from an empty store
      settings()->flush();
    }
    DisplayModeManager &display = f.display();
    // The lower bound behind the fallback rows: 1024x500 is too low and 600x800 too narrow, so
    // both settle on 800x600.
    display.minimumSize = CCSizeMake(800, 600);
    display.listModes(true);
    StartupSettings s = settleStartupSettings(display);
    EXPECT_EQ(s.width, c.width) << c.name;
    EXPECT_EQ(s.height, c.height) << c.name;
    EXPECT_EQ(settings()->getIntegerForKey("resolutionWidth", 0), c.width) << c.name;
    EXPECT_EQ(settings()->getIntegerForKey("resolutionHeight", 0), c.height) << c.name;
    EXPECT_EQ(settings()->getIntegerForKey("defaultResolutionWidth", 0), c.width) << c.name;
    EXPECT_EQ(PlatformProfile::getInstance().landscapeWindow, c.landscapeWindow) << c.name;
    const ScreenSizes &sizes = ScreenSizes::getInstance();
    EXPECT_EQ(sizes.portraitWidth, c.portraitW) << c.name;
    EXPECT_EQ(sizes.portraitHeight, c.portraitH) << c.name;
    EXPECT_EQ(sizes.landscapeWidth, c.landscapeW) << c.name;
    EXPECT_EQ(sizes.landscapeHeight, c.landscapeH) << c.name;
    EXPECT_TRUE(screenSizesSet) << c.name;
    // The other rows stored false above, so true here shows that a first run turns full screen on
    // by itself.
    EXPECT_EQ(settings()->getBoolForKey("fullScreen", false), c.firstRun) << c.name;
    EXPECT_TRUE(settings()->getBoolForKey("doOnceAgain", false)) << c.name;
    EXPECT_FALSE(settings()->hasKey("leftOver")) << c.name;
    // The settings were written: a fresh store reads the same.
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(settings()->getIntegerForKey("resolutionWidth", 0), c.width) << c.name;
    // PlatformProfile keeps the build values.
    EXPECT_EQ(PlatformProfile::getInstance().productId, 7) << c.name;
    EXPECT_EQ(PlatformProfile::getInstance().gameId, 8) << c.name;
  }
}

TEST(StartupSettingsTest, SecondStartKeepsTheFirstRunsChoice) {
  DisplayFixture f;
  f.display().minimumSize = CCSizeMake(800, 600);
  f.display().listModes(true);
  settleStartupSettings(f.display());
  settings()->setIntegerForKey("resolutionWidth", 1280);
  settings()->setIntegerForKey("resolutionHeight", 1024);
  settings()->flush();
  // Drops the store held in memory, so the second start has to read the size from what flush
  // wrote.
  CCUserDefault::purgeSharedUserDefault();
  StartupSettings again = settleStartupSettings(f.display());
  EXPECT_EQ(again.width, 1280);
  EXPECT_EQ(again.height, 1024);
}

// Each pass has its own fixture, so the count of game managers does not carry over from the pass
// with SoundHD on.
TEST(StartupSettingsTest, GameManagerIsMadeEarlyOnlyWithSoundHD) {
  for (bool soundHD : {true, false}) {
    DisplayFixture f;
    settings()->setBoolForKey("doOnceAgain", true);
    settings()->setBoolForKey("SoundHD", soundHD);
    StartupSettings s = settleStartupSettings(f.display());
    EXPECT_EQ(s.gameManagerCreated, soundHD);
    EXPECT_EQ(f.runtime.gameManagers, soundHD ? 1 : 0);
  }
}

TEST(StartupSettingsTest, AnUnreadableMonitorStoresNoDefaultResolution) {
  DisplayFixture f;
  f.backend.modeReadable = false;
  settleStartupSettings(f.display());
  EXPECT_FALSE(settings()->hasKey("defaultResolutionWidth"));
  // The read falls back to 0, so 800 proves that a resolution was still stored without a readable
  // monitor mode.
  EXPECT_EQ(settings()->getIntegerForKey("resolutionWidth", 0), 800);
}

TEST(AppShellTest, VersionTextIsSixCharacters) {
  // The trailing space is the sixth character. With the terminator the text needs 7 bytes; a
  // smaller versionText would cut it and fail the comparison.
  std::snprintf(versionText, sizeof versionText, "V%d.%02d ", 1, 0);
  EXPECT_STREQ(versionText, "V1.00 ");
}

// ---- events

class ExitHandler : public EmulatorHandler {
 public:
  const char *name() const override { return "ExitHandler"; }
  void emuExit() override { ++exits; }
  int exits = 0;
};

TEST(EventUpdaterTest, DeliversAnEventPostedFromAnotherThreadOnTheNextFrame) {
  CCHeadlessDirector headless;
  ExitHandler handler;
  currentEventHandler = &handler;
  auto *updater = new EventUpdater();
  headless.director()->getScheduler()->scheduleUpdateForTarget(updater, 0, false);
  // The scheduler retains its target, so this gives up the test's own reference and leaves the
  // scheduler's.
  updater->release();
  headless.step();
  std::thread poster([] { EmulatorExitEvent::post(); });
  // Joining first makes sure the event is posted before the count is read; a count still at 0 then
  // shows that posting alone does not call the handler.
  poster.join();
  EXPECT_EQ(handler.exits, 0);
  headless.step();
  EXPECT_EQ(handler.exits, 1);
  // The handler lives on this test's stack, so the global pointer must not outlast it.
  currentEventHandler = nullptr;
}

// ---- last resort

int throwsStd() { throw std::runtime_error("bad start"); }
// Not a std::exception, so there is no what() text and runGuarded has to print its fixed message.
int throwsOther() { throw 42; }
int returnsSeven() { return 7; }

TEST(AppShellTest, AnEscapingExceptionEndsWithAFailure) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(runGuarded(throwsStd), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad start\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(runGuarded(throwsOther), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown exception reached.\n");
  EXPECT_EQ(runGuarded(returnsSeven), 7);
}

int callsTerminate() { std::terminate(); }

// Terminating would end the test program, so it happens in a child whose stderr goes into a pipe.
TEST(AppShellTest, TerminateSaysSoAndEndsThroughThePreviousHandler) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Empties the stdio buffers before the fork, otherwise parent and child could both write the
  // same pending output.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDERR_FILENO);
    runGuarded(callsTerminate);
    // Reached only if the call returns; the normal exit then fails the WIFSIGNALED check.
    _exit(0);
  }
  // While the parent holds a write end, read never reports the end of the data and the loop below
  // would hang.
  close(out[1]);
  std::string text;
  char buffer[256];
  // Reads to the end before waiting, so a child with much to say cannot block on a full pipe.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checks just the beginning, since the previous handler may add text of its own.
  EXPECT_EQ(text.rfind("Exception inattendue.\n", 0), 0u) << text;
  EXPECT_TRUE(WIFSIGNALED(status));
}

struct FaultCase {
  const char *name;
  int signal;
  void (*fault)();
};

// A store to a page that allows no access: a real fault, not undefined behaviour
// a sanitizer would stop first.
void faultingWrite() {
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The child then exits normally with 3, which the parent reports as a missing signal.
  if (page == MAP_FAILED) _exit(3);
  *static_cast<volatile int *>(page) = 1;
}
void raiseFpe() { raise(SIGFPE); }
void callAbort() { abort(); }
void twoFaults() {
  raise(SIGBUS);  // the report is written, then the default action ends the process
  raise(SIGBUS);
}

TEST(CrashHandlerTest, AFaultLeavesOneReportAndEndsByItsSignal) {
  const FaultCase cases[] = {
      {"segmentation fault", SIGSEGV, faultingWrite},
      {"arithmetic", SIGFPE, raiseFpe},
      {"abort", SIGABRT, callAbort},
      {"two in a row", SIGBUS, twoFaults},
  };
  for (const FaultCase &c : cases) {
    // A new folder for each case, so a report cannot be one left by the case before.
    filetest::TempFolder dir;
    const std::string dump = dir / "crash.dmp";
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      installCrashHandler(dump);
      c.fault();
      // Ends a child that survived its fault without running exit handlers or the destructors of
      // its copies of the parent's objects.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << c.name;
    // WTERMSIG has a meaning only for a process ended by a signal.
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    }
    std::ifstream in(dump);
    ASSERT_TRUE(in.good()) << c.name;
    std::string first;
    // Takes the heading of the first report out of the stream, so a "signal " found in the rest
    // belongs to a second one.
    std::getline(in, first);
    EXPECT_EQ(first.rfind("signal ", 0), 0u) << c.name << ": " << first;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(rest.find("backtrace:"), std::string::npos) << c.name;
    EXPECT_EQ(rest.find("signal "), std::string::npos) << c.name << ": one report only";
  }
}

}  // namespace
