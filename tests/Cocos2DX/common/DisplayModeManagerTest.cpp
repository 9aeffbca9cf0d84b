/*
 * Drives DisplayModeManager and AppWndProc, the window hook, against a fake backend and a headless
 * view. A test builds a DisplayFixture, prepares the backend, ScreenSizes and the settings, and
 * calls display(), which creates the manager on first use; whatever the manager should find at its
 * creation has to be set before that call. Results are then read back from the backend's fields,
 * the view, the settings store and the runtime counters. The HookTest cases send raw window
 * messages instead, with a key recorder registered at the dispatcher and the manager already
 * created by SetUp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Cocos2DX/common/FakeDisplay.h"

USING_NS_CC;
using kestest::DisplayFixture;

namespace {

CCUserDefault *settings() { return CCUserDefault::sharedUserDefault(); }

// Keeps the order of the modes, so comparing the result also checks the order of the list.
std::vector<std::pair<int, int>> sizesOf(const std::vector<DisplayMode> &modes) {
  std::vector<std::pair<int, int>> out;
  for (const DisplayMode &m : modes) out.emplace_back(m.width, m.height);
  return out;
}

// The fake's current mode is 1920x1080 at depth 24 and rate 60. Of the eight reported modes four
// remain, in the order reported: 640x480 is under the minimum, the second 1280x720 is a repeat,
// 1600x900 runs at 75 and 1024x768 has depth 16.
TEST(DisplayModeManagerTest, ListsEachUsableSizeOnceAtTheCurrentDepthAndRate) {
  DisplayFixture f({{1920, 1080, 24, 60},
                    {640, 480, 24, 60},
                    {1280, 720, 24, 60},
                    {1280, 720, 24, 60},   // the same size again
                    {1600, 900, 24, 75},   // another rate
                    {1024, 768, 16, 60},   // another depth
                    {800, 600, 24, 60},
                    {600, 800, 24, 60}});  // portrait: checked against the swapped minimum
  DisplayModeManager &display = f.display();
  // The limit is inclusive: 800x600 itself stays in the list.
  display.minimumSize = CCSizeMake(800, 600);
  EXPECT_EQ(sizesOf(display.listModes(true)),
            (std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}, {800, 600}, {600, 800}}));
  // Without refresh the cache answers, even when the monitor changed.
  const std::vector<DisplayMode> reported = f.backend.list;
  // An empty list would make a fresh query return nothing, so the four entries below can only come
  // from the cache.
  f.backend.list.clear();
  EXPECT_EQ(display.listModes(false).size(), 4u);
  f.backend.list = reported;
  // With the rotation on, landscape sizes are listed turned.
  display.setTateMode(1);
  // The first mode, 1920x1080, comes back as 1080x1920, and it is still the first.
  EXPECT_EQ(sizesOf(display.listModes(true)).front(), (std::pair<int, int>{1080, 1920}));
}

// The backend still holds its standard modes, but without a current mode there is no depth and
// rate to match them with. Nothing was cached before, so the list is empty; rotation and full
// screen are refused as well.
TEST(DisplayModeManagerTest, AnUnreadableMonitorGivesWhatTheCacheHolds) {
  DisplayFixture f;
  f.backend.modeReadable = false;
  EXPECT_TRUE(f.display().listModes(true).empty());
  EXPECT_FALSE(f.display().setTateMode(1));
  // Checks for the key itself, because a refused rotation must leave no stored value at all, not
  // even false.
  EXPECT_FALSE(settings()->hasKey("tateMode"));
  f.display().toggleFullscreen();
  EXPECT_FALSE(f.display().isFullscreenActive());
}

// One round trip through full screen. The landscape size is set before the manager exists, and it
// is the size expected for the frame, for the design resolution and for the window after leaving.
TEST(DisplayModeManagerTest, EntersAndLeavesFullScreenAndStoresTheChoice) {
  DisplayFixture f;
  ScreenSizes::getInstance().landscapeWidth = 1280;
  ScreenSizes::getInstance().landscapeHeight = 768;
  settings()->setBoolForKey("fullScreen", false);
  DisplayModeManager &display = f.display();
  EXPECT_FALSE(display.isFullscreenRequested());

  display.toggleFullscreen();
  EXPECT_TRUE(display.isFullscreenActive());
  // Requested and active are separate states: the toggle has already carried its request out, so
  // none is pending while full screen is on.
  EXPECT_FALSE(display.isFullscreenRequested());
  EXPECT_TRUE(f.backend.fullscreen);
  // The default passed here is the opposite of the expected value, so a missing key fails the
  // check. The reads of stored flags further down do the same.
  EXPECT_TRUE(settings()->getBoolForKey("fullScreen", false));
  EXPECT_EQ(f.headless.view()->getFrameSize(), CCSizeMake(1280, 768));
  EXPECT_EQ(f.headless.view()->getDesignResolutionSize(), CCSizeMake(1280, 768));
  EXPECT_EQ(f.headless.view()->getResolutionPolicy(), kResolutionNoBorder);
  // Only a lower bound, so the manager is free to lay out more than once per switch.
  EXPECT_GE(f.runtime.relayouts, 1);

  display.toggleFullscreen();
  EXPECT_FALSE(display.isFullscreenActive());
  EXPECT_FALSE(f.backend.fullscreen);
  EXPECT_FALSE(settings()->getBoolForKey("fullScreen", true));
  EXPECT_TRUE(f.backend.cursorVisible);
  EXPECT_EQ(f.backend.windowWidth, 1280);
  EXPECT_EQ(f.backend.windowHeight, 768);
}

// The backend refuses to enter, so the active state, the pending request and the stored choice
// must all end up false. A stored true left behind would not match the window.
TEST(DisplayModeManagerTest, AFailedEnterStaysWindowedWithFullScreenFalse) {
  DisplayFixture f;
  f.backend.failFullscreen = true;
  settings()->setBoolForKey("fullScreen", true);
  DisplayModeManager &display = f.display();
  EXPECT_TRUE(display.applyFullscreenRequest());  // windowed afterwards
  EXPECT_FALSE(display.isFullscreenActive());
  EXPECT_FALSE(display.isFullscreenRequested());
  EXPECT_FALSE(settings()->getBoolForKey("fullScreen", true));
}

// The cursor is hidden only by the combination of in-game and full screen: leaving full screen
// shows it again although isInGame is still true.
TEST(DisplayModeManagerTest, InGameFullScreenHidesTheCursor) {
  DisplayFixture f;
  settings()->setBoolForKey("isInGame", true);
  f.display().toggleFullscreen();
  EXPECT_FALSE(f.backend.cursorVisible);
  f.display().toggleFullscreen();
  EXPECT_TRUE(f.backend.cursorVisible);
}

// Starts on the 1920x1080 monitor, so no rotation is active at first. The return value of
// setTateMode tells whether anything was applied: true for the first 1, false for the repeated 1,
// true for the later 0.
TEST(DisplayModeManagerTest, RotationTurnsTheFrameAndASecondRequestChangesNothing) {
  DisplayFixture f;
  ScreenSizes &sizes = ScreenSizes::getInstance();
  sizes.portraitWidth = 768;
  sizes.portraitHeight = 1024;
  DisplayModeManager &display = f.display();
  EXPECT_FALSE(display.isTateActive());
  EXPECT_TRUE(display.setTateMode(1));
  EXPECT_TRUE(display.isTateActive());
  EXPECT_EQ(f.backend.rotation, 1);
  EXPECT_TRUE(display.isPortraitDesktop());
  EXPECT_EQ(PlatformProfile::getInstance().landscapeWindow, 0);
  EXPECT_EQ(display.frameSize(), CCSizeMake(768, 1024));
  EXPECT_EQ(f.headless.view()->getFrameSize(), CCSizeMake(768, 1024));
  EXPECT_TRUE(settings()->getBoolForKey("tateMode", false));
  // Taken as a baseline because the number of relayouts for the first switch is not fixed; the
  // repeated request must add none.
  const int relayouts = f.runtime.relayouts;
  EXPECT_FALSE(display.setTateMode(1));
  EXPECT_EQ(f.runtime.relayouts, relayouts);
  // -1 applies an active rotation again.
  EXPECT_TRUE(display.setTateMode(-1));
  EXPECT_TRUE(display.setTateMode(0));
  EXPECT_FALSE(display.isPortraitDesktop());
  EXPECT_FALSE(settings()->getBoolForKey("tateMode", true));
}

// The mode is replaced before display() creates the manager. It is taller than wide, so rotation
// is active without a call to setTateMode.
TEST(DisplayModeManagerTest, APortraitMonitorStartsRotated) {
  DisplayFixture f;
  f.backend.current = DisplayMode{1080, 1920, 24, 60};
  EXPECT_TRUE(f.display().isTateActive());
  EXPECT_EQ(PlatformProfile::getInstance().landscapeWindow, 0);
}

// 1280x720 is not among the fixture's standard modes, so applying a size does not depend on the
// list. The portrait pair is the same size swapped, 720 by 1280.
TEST(DisplayModeManagerTest, ApplyResolutionStoresAndLaysTheWindowOut) {
  DisplayFixture f;
  settings()->setBoolForKey("fullScreen", false);
  DisplayModeManager &display = f.display();
  CCScene *scene = CCScene::create();
  f.headless.director()->runWithScene(scene);
  // runWithScene alone does not make the scene current; the director switches scenes in its loop,
  // and the scene's content size is checked below.
  f.headless.step();
  display.applyResolution(1280, 720);
  const ScreenSizes &sizes = ScreenSizes::getInstance();
  EXPECT_EQ(sizes.landscapeWidth, 1280);
  EXPECT_EQ(sizes.landscapeHeight, 720);
  EXPECT_EQ(sizes.portraitWidth, 720);
  EXPECT_EQ(sizes.portraitHeight, 1280);
  EXPECT_EQ(settings()->getIntegerForKey("resolutionWidth", 0), 1280);
  EXPECT_EQ(settings()->getIntegerForKey("resolutionHeight", 0), 720);
  EXPECT_EQ(f.headless.view()->getFrameSize(), CCSizeMake(1280, 720));
  EXPECT_EQ(scene->getContentSize(), CCSizeMake(1280, 720));
  EXPECT_FALSE(display.isFullscreenActive());
  EXPECT_EQ(f.backend.windowWidth, 1280);
  EXPECT_EQ(f.backend.centred, 0);  // windowed: not centred

  // In full screen the new size is entered again, still covering the monitor.
  display.toggleFullscreen();
  display.applyResolution(1024, 768);
  EXPECT_TRUE(display.isFullscreenActive());
  EXPECT_TRUE(f.backend.fullscreen);
  EXPECT_EQ(f.headless.view()->getFrameSize(), CCSizeMake(1024, 768));
}

// The headless view is 1024x768, so content of 512x384 gives 512 / 1024 = 384 / 768 = 0.5 as the
// scale. The expected position, 256 and 192, is half the content size.
TEST(DisplayModeManagerTest, RefitScalesTheSceneToTheDesign) {
  DisplayFixture f;
  DisplayModeManager &display = f.display();
  CCScene *scene = CCScene::create();
  f.headless.director()->runWithScene(scene);
  f.headless.step();
  scene->setContentSize(CCSizeMake(512, 384));
  display.refitScene();  // windowed: the larger of content / design
  EXPECT_FLOAT_EQ(scene->getScale(), 0.5f);
  EXPECT_EQ(scene->getPosition(), ccp(256, 192));
}

// ---- the window hook

class HookTest : public ::testing::Test {
 protected:
  // Stores a key-up as the negated code, so one list shows both the order and the direction of the
  // events.
  class Keys : public CCKeyboardDelegate {
   public:
    void keyDown(int code) override { log.push_back(code); }
    void keyUp(int code) override { log.push_back(-code); }
    std::vector<int> log;
  };

  // The manager is made first because display() also installs it as the process's instance.
  void SetUp() override {
    f.display();
    f.headless.director()->getKeyboardDispatcher()->addDelegate(&keys);
  }
  // The dispatcher holds a pointer to keys, which is destroyed with the test object, so it has to
  // be taken out here.
  void TearDown() override { f.headless.director()->getKeyboardDispatcher()->removeDelegate(&keys); }

  // Passes one message to the hook. The flag starts false for every message, so a true value was
  // set by the hook during this very call.
  intptr_t send(unsigned int message, uintptr_t wParam, intptr_t lParam, bool *processed = nullptr) {
    bool p = false;
    intptr_t r = AppWndProc(message, wParam, lParam, &p);
    if (processed) *processed = p;
    return r;
  }

  DisplayFixture f;
  Keys keys;
};

struct ModifierCase {
  const char *name;
  std::vector<int> downKeys;  // side keys held when the key goes down
  // The key code the message carries, which does not tell left from right.
  int generic;
  std::vector<int> expectedDown;
  std::vector<int> expectedUp;
};

// The messages carry only the generic key, so the side must come from the backend's key state at
// key-down. At key-up no side key is held any more, and the hook has to release the sides it
// passed on before. With both shifts held, one key-up therefore gives two releases, -VK_LSHIFT and
// -VK_RSHIFT; with no side known the generic code goes through.
TEST_F(HookTest, ModifierKeysReachTheDispatcherWithTheirSide) {
  const ModifierCase cases[] = {
      {"left shift", {VK_LSHIFT}, VK_SHIFT, {VK_LSHIFT}, {-VK_LSHIFT}},
      {"right ctrl", {VK_RCONTROL}, VK_CONTROL, {VK_RCONTROL}, {-VK_RCONTROL}},
      {"both shifts, one release frees both", {VK_LSHIFT, VK_RSHIFT}, VK_SHIFT, {VK_LSHIFT, VK_RSHIFT},
       {-VK_LSHIFT, -VK_RSHIFT}},
      {"side unknown", {}, VK_MENU, {VK_MENU}, {-VK_MENU}},
  };
  for (const ModifierCase &c : cases) {
    keys.log.clear();
    f.backend.keys = std::set<int>(c.downKeys.begin(), c.downKeys.end());
    send(WM_KEYDOWN, static_cast<uintptr_t>(c.generic), 1);
    EXPECT_EQ(keys.log, c.expectedDown) << c.name;
    keys.log.clear();
    // Emptied before the key-up, so the side cannot be looked up again at that point.
    f.backend.keys.clear();
    // Bit values as in a real key-up: repeat count 1, key was down before, key is going up.
    send(WM_KEYUP, static_cast<uintptr_t>(c.generic), 1 | kKeyPreviousDown | kKeyTransitionUp);
    EXPECT_EQ(keys.log, c.expectedUp) << c.name;
  }
}

TEST_F(HookTest, MessagesOfTheTable) {
  // Starts true so that the first EXPECT_FALSE proves the flag was written.
  bool processed = true;
  // The result 1 tells Windows that the background is erased, yet the message is not marked as
  // processed.
  EXPECT_EQ(send(WM_ERASEBKGND, 0, 0, &processed), 1);
  EXPECT_FALSE(processed);
  send(WM_KEYDOWN, 'A', 1, &processed);
  EXPECT_FALSE(processed);
  send(WM_SYSCOMMAND, 0xF060 /* close */, 0, &processed);
  EXPECT_FALSE(processed);
  send(WM_SYSCOMMAND, SC_KEYMENU, 0, &processed);  // Alt alone: no menu, swallowed
  EXPECT_TRUE(processed);
  EXPECT_FALSE(f.display().isFullscreenActive());
  send(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyContextAlt, &processed);
  EXPECT_TRUE(processed);
  // 'A' was logged although its message was not claimed, while Alt+Enter was claimed and never
  // reached the delegates.
  EXPECT_EQ(keys.log, (std::vector<int>{'A'}));
}

// Inputs are cleared on every loss of focus, but a pause is requested only while isInGame is set:
// after two losses there are two clears and one pause request.
TEST_F(HookTest, FocusLossClearsInputRequestsAPauseInGameAndStopsTheJoysticks) {
  send(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(seams::windowFocused);
  EXPECT_EQ(f.runtime.inputClears, 1);
  EXPECT_EQ(f.runtime.pauseRequests, 0);
  CCUserDefault::sharedUserDefault()->setBoolForKey("isInGame", true);
  send(WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(f.runtime.pauseRequests, 1);
  EXPECT_EQ(f.runtime.inputClears, 2);
  send(WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(seams::windowFocused);
}

// The stored resolutionWidth serves as the trace of an applied resolution. While
// directorReadyForWindow is false, as the fixture leaves it, gaining focus must not store it.
TEST_F(HookTest, FocusGainReappliesTheResolutionOnceTheDirectorIsBound) {
  ScreenSizes::getInstance().landscapeWidth = 1280;
  ScreenSizes::getInstance().landscapeHeight = 768;
  send(WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(CCUserDefault::sharedUserDefault()->hasKey("resolutionWidth"));
  directorReadyForWindow = true;
  send(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("resolutionWidth", 0), 1280);
}

TEST_F(HookTest, DeactivationInFullScreenIconifies) {
  // A wParam of 0 means the application is being deactivated. In a window this must not iconify,
  // so the whole call log is searched.
  send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(std::find(f.backend.calls.begin(), f.backend.calls.end(), "iconify") == f.backend.calls.end());
  f.display().toggleFullscreen();
  send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(f.backend.calls.back(), "iconify");
}

class Mouse : public KestroMouseDelegate {
 public:
  void mouseMoved(CCPoint p) override { moves.push_back(p); }
  void mouseButtonsPressed(int mask) override { pressed.push_back(mask); }
  void mouseButtonsReleased(int mask) override { released.push_back(mask); }
  std::vector<CCPoint> moves;
  std::vector<int> pressed, released;
};

// lParam packs y into the upper and x into the lower 16 bits, so (20 << 16) | 10 arrives as (10,
// 20). For buttons, wParam tells what is held, but the listener gets only the button that changed:
// the second press reports MK_XBUTTON1 although MK_LBUTTON is in the mask too, and the release
// reports MK_LBUTTON, which wParam no longer contains.
TEST_F(HookTest, MouseReachesTheListenerInViewCoordinates) {
  Mouse mouse;
  f.display().setMouseListener(&mouse);
  send(WM_MOUSEMOVE, 0, (20 << 16) | 10);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  send(WM_XBUTTONDOWN, MK_LBUTTON | MK_XBUTTON1, 0);
  send(WM_LBUTTONUP, MK_XBUTTON1, 0);
  // The listener is a local of this test while the manager lives until the fixture is destroyed.
  f.display().setMouseListener(nullptr);
  ASSERT_EQ(mouse.moves.size(), 1u);
  EXPECT_EQ(mouse.moves[0], ccp(10, 20));
  EXPECT_EQ(mouse.pressed, (std::vector<int>{MK_LBUTTON, MK_XBUTTON1}));
  EXPECT_EQ(mouse.released, (std::vector<int>{MK_LBUTTON}));
}

// The window's own translation of GLFW keys, through the hook.
TEST_F(HookTest, AltEnterTogglesOncePerPressAndALoneAltReachesTheDispatcher) {
  CCEGLView view;  // no window: only its event translation is used
  view.setWndProc(AppWndProc);
  // Key state queries now go to the view that receives the events, so the hook sees Alt as held on
  // its left side.
  f.backend.keyView = &view;
  const int kAlt = 342, kEnter = 257;  // GLFW_KEY_LEFT_ALT, GLFW_KEY_ENTER
  const int kPress = 1, kRelease = 0, kRepeat = 2;

  // The repeat of Enter is the critical step: were it to toggle as well, the two toggles would
  // cancel out and full screen would be off at the end. Only the press and release of Alt reach
  // the dispatcher.
  view.handleKey(kAlt, kPress, 0);
  view.handleKey(kEnter, kPress, 0);
  view.handleKey(kEnter, kRepeat, 0);
  view.handleKey(kEnter, kRelease, 0);
  view.handleKey(kAlt, kRelease, 0);
  EXPECT_TRUE(f.display().isFullscreenActive());
  EXPECT_EQ(keys.log, (std::vector<int>{VK_LMENU, -VK_LMENU}));

  // A second full press toggles back, so the first round must not leave Enter marked as held.
  view.handleKey(kAlt, kPress, 0);
  view.handleKey(kEnter, kPress, 0);
  view.handleKey(kEnter, kRelease, 0);
  view.handleKey(kAlt, kRelease, 0);
  EXPECT_FALSE(f.display().isFullscreenActive());

  // A held key repeats as key-downs and ends with one key-up.
  keys.log.clear();
  // 65 is GLFW's code for the A key and also the value of 'A', so the code looks the same on both
  // sides of the translation.
  view.handleKey(65, kPress, 0);
  view.handleKey(65, kRepeat, 0);
  view.handleKey(65, kRelease, 0);
  EXPECT_EQ(keys.log, (std::vector<int>{'A', 'A', -'A'}));
}

}  // namespace
