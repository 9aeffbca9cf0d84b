/*
 * Drives the joystick handler through a fake backend that holds the pads, the event queue and
 * counters of the calls made to it. A handler is started, reads events in poll, rebuilds its
 * device records when pads come or go, and closes them in stop. The subsystem flags and the
 * restarts belong to the backend, so several handlers on one backend affect each other, and some
 * tests check exactly that. The last tests cover the default pad assignment in the user settings
 * and a short run on real SDL.
 */
#include "Cocos2DX/common/SDLJoystickHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "tests/Cocos2DX/common/FakeJoystickBackend.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

USING_NS_CC;

namespace {

// kAudio has the value of SDL's audio flag. It stands for a subsystem that something else has
// already started and that the handler must leave alone.
constexpr uint32_t kVideo = JoystickBackend::kVideo, kJoy = JoystickBackend::kJoystick, kAudio = 0x10;

JoystickInfo pad(const char *name, int axes, int hats, int buttons) { return {name, axes, hats, buttons}; }

// Two pads of different shape, so that swapped indices show up: the first has 2 axes, 1 hat and 12
// buttons, the second 6 axes, no hat and 4 buttons.
class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The focus flag is global. It is set here and again in TearDown, so a test that clears it
    // cannot silence the following ones.
    seams::windowFocused = true;
    fake.pads = {pad("first", 2, 1, 12), pad("second", 6, 0, 4)};
  }
  void TearDown() override { seams::windowFocused = true; }
  // Queues the event unchecked, which lets tests send indices that no pad has.
  void queue(int type, int which, int number, int value = 0) { fake.queue.push_back({type, which, number, value}); }

  kestest::FakeJoystickBackend fake;
};

TEST_F(JoystickTest, StartInitialisesWhatIsMissingAndOpensEveryPad) {
  // With nothing running, both subsystems come up in one call and no flag is recorded. If anything
  // is already up, each missing one gets its own call and is recorded. initialisedFlags therefore
  // does not simply list what start switched on.
  struct Case {
    uint32_t before;
    uint32_t flags;
    std::vector<uint32_t> inits;
  } cases[] = {
      {0, 0, {kVideo | kJoy}},                // nothing at all: one SDL_Init, nothing recorded
      {kAudio, kVideo | kJoy, {kVideo, kJoy}},  // the audio device is open: both recorded
      {kAudio | kVideo, kJoy, {kJoy}},
      {kAudio | kVideo | kJoy, 0, {}},
  };
  for (const Case &c : cases) {
    fake.initialised = c.before;
    fake.initCalls.clear();
    SDLJoystickHandler handler(&fake);
    handler.start();
    EXPECT_EQ(handler.initialisedFlags(), c.flags) << c.before;
    EXPECT_EQ(fake.initCalls, c.inits) << c.before;
    EXPECT_EQ(handler.deviceCount(), 2);
  }
  fake.initialised = kAudio | kVideo | kJoy;
  // Keyed by pad index: opening the second pad fails while the first still opens.
  fake.failing[1] = true;
  SDLJoystickHandler handler(&fake);
  handler.start();
  const SDLJoystickDevice *first = handler.device(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->opened);
  EXPECT_EQ(first->name, "first");
  // The arrays are sized from the pad's own counts and start at zero.
  EXPECT_EQ(first->axes, std::vector<int>(2, 0));
  EXPECT_EQ(first->hats, std::vector<int>(1, 0));
  EXPECT_EQ(first->buttons, std::vector<uint8_t>(12, 0));
  const SDLJoystickDevice *second = handler.device(1);
  ASSERT_NE(second, nullptr);  // a failed open still has its record
  EXPECT_FALSE(second->opened);
  EXPECT_TRUE(second->axes.empty() && second->hats.empty() && second->buttons.empty());
  EXPECT_EQ(handler.device(2), nullptr);
  EXPECT_GE(fake.enables, 1);
}

TEST_F(JoystickTest, StopLeavesTheSubsystemsToTheHandlersStillActive) {
  // What stop quits follows from the recorded flags. None or both recorded gives no quit at all;
  // with just the joystick flag recorded there is one quit, of video, so audio and joystick stay
  // up.
  struct Case {
    uint32_t before;
    std::vector<uint32_t> quits;
    uint32_t after;
  } cases[] = {
      {0, {}, kVideo | kJoy},                        // recorded nothing: quits nothing
      {kAudio, {}, kAudio | kVideo | kJoy},          // recorded both: keeps both
      {kAudio | kVideo, {kVideo}, kAudio | kJoy},    // recorded only the joystick one
  };
  for (const Case &c : cases) {
    fake.initialised = c.before;
    fake.quitCalls.clear();
    {
      SDLJoystickHandler handler(&fake);
      handler.start();
      handler.stop();
      EXPECT_EQ(handler.deviceCount(), 0);
      handler.stop();  // a second stop does nothing more
    }
    // Checked after the block, so the handler's destructor has run as well and must not add a quit
    // of its own.
    EXPECT_EQ(fake.quitCalls, c.quits) << c.before;
    EXPECT_EQ(fake.initialised, c.after) << c.before;
    EXPECT_EQ(fake.liveHandles(), 0);
  }
}

TEST_F(JoystickTest, PollAppliesEventsAndDropsWhatIsOutOfRange) {
  fake.failing[1] = true;
  SDLJoystickHandler handler(&fake);
  handler.start();
  queue(kJoyAxisMotion, 0, 1, -32768);
  queue(kJoyHatMotion, 0, 0, 8);
  queue(kJoyButtonDown, 0, 11);
  queue(kJoyButtonDown, 0, 3);
  queue(kJoyButtonUp, 0, 3);
  queue(kJoyBallMotion, 0, 0, 5);   // balls are dropped
  queue(kJoyAxisMotion, 0, 2, 99);  // no axis 2
  queue(kJoyHatMotion, 0, 1, 1);    // no hat 1
  queue(kJoyButtonDown, 0, 12);     // no button 12
  queue(kJoyButtonDown, 0, -1);
  // This event is still counted as touching device 1 below, because the record exists even though
  // it has nothing to update.
  queue(kJoyButtonDown, 1, 0);      // the pad that did not open has no arrays
  queue(kJoyButtonDown, 2, 0);      // no such device
  queue(kJoyButtonDown, -1, 0);
  const std::set<int> touched = handler.poll();
  // A device is listed when an event names an existing record, whether or not the event changed
  // anything. Indices 2 and -1 have no record and are left out.
  EXPECT_EQ(touched, (std::set<int>{0, 1}));
  const SDLJoystickDevice *d = handler.device(0);
  EXPECT_EQ(d->axes, (std::vector<int>{0, -32768}));
  EXPECT_EQ(d->hats, std::vector<int>{8});
  // Only button 11 stays down: button 3 was pressed and released within the same poll.
  std::vector<uint8_t> buttons(12, 0);
  buttons[11] = 1;
  EXPECT_EQ(d->buttons, buttons);
  // Dropped events are taken off the queue too, so they cannot come back in the next poll.
  EXPECT_TRUE(fake.queue.empty());
}

TEST_F(JoystickTest, PollTakesTwentyEventsAtATimeAndNothingWithoutDevices) {
  // Not started, so it has no devices. Its poll must neither pump nor consume, leaving the event
  // for others.
  SDLJoystickHandler idle(&fake);
  queue(kJoyButtonDown, 0, 0);
  EXPECT_TRUE(idle.poll().empty());
  EXPECT_EQ(fake.pumps, 0);
  EXPECT_EQ(fake.queue.size(), 1u);
  fake.queue.clear();

  SDLJoystickHandler handler(&fake);
  handler.start();
  // The values 0 to 24 show how far the reading got: the first poll takes 0 to 19 and leaves five,
  // the second takes the rest.
  for (int i = 0; i < 25; ++i) queue(kJoyAxisMotion, 0, 0, i);
  handler.poll();
  EXPECT_EQ(handler.device(0)->axes[0], 19);
  EXPECT_EQ(fake.queue.size(), 5u);
  handler.poll();
  EXPECT_EQ(handler.device(0)->axes[0], 24);
}

TEST_F(JoystickTest, WithoutFocusEventsWaitAndArriveWhenItReturns) {
  SDLJoystickHandler handler(&fake);
  handler.start();
  seams::windowFocused = false;
  queue(kJoyButtonDown, 1, 2);
  queue(kJoyButtonUp, 1, 2);
  // The queue is left as it is, so input made without focus is delayed and not lost.
  EXPECT_TRUE(handler.poll().empty());
  EXPECT_EQ(handler.device(1)->buttons[2], 0);
  EXPECT_EQ(fake.queue.size(), 2u);
  EXPECT_GE(fake.pumps, 1);  // SDL's queue is still pumped
  seams::windowFocused = true;
  // The button ends at 0 as it began. A press and release inside one poll shows only in the
  // returned set, not in the button array.
  EXPECT_EQ(handler.poll(), std::set<int>{1});  // both the press and the release
  EXPECT_EQ(handler.device(1)->buttons[2], 0);
  EXPECT_TRUE(fake.queue.empty());
}

TEST_F(JoystickTest, PluggingAPadRebuildsWithinOneCheck) {
  fake.pads.resize(1);
  SDLJoystickHandler handler(&fake);
  handler.start();
  // The count has not changed since start, so the check must not restart anything.
  EXPECT_EQ(handler.checkHotPlug(), 1);
  EXPECT_EQ(fake.restarts, 0);
  fake.pads.push_back(pad("new", 2, 1, 8));
  EXPECT_EQ(handler.checkHotPlug(), 2);
  // The new pad appears through one restart of the joystick subsystem. Both pads are opened again
  // afterwards, and the next check finds nothing left to do.
  EXPECT_EQ(fake.restarts, 1);
  ASSERT_NE(handler.device(1), nullptr);
  EXPECT_TRUE(handler.device(1)->opened);
  EXPECT_EQ(fake.liveHandles(), 2);
  EXPECT_EQ(handler.checkHotPlug(), 2);
  EXPECT_EQ(fake.restarts, 1);
}

TEST_F(JoystickTest, ProbeAndSdlCountsThatDifferForGoodDoNotRestartAgain) {
  fake.probe = 3;  // the system's probe sees a device SDL does not list
  SDLJoystickHandler handler(&fake);
  handler.start();
  // The probe says 3 and SDL says 2 on every check. Comparing the two directly would restart each
  // time, so a lasting difference has to be tolerated.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(handler.checkHotPlug(), 2);
  EXPECT_EQ(fake.restarts, 0);
  // Now the probe itself changes, from 3 to 1, and that causes exactly one restart.
  fake.probe = 1;
  fake.pads.resize(1);
  EXPECT_EQ(handler.checkHotPlug(), 1);
  EXPECT_EQ(fake.restarts, 1);
}

TEST_F(JoystickTest, ARestartByOneHandlerMakesTheOthersRebuildWithoutStaleHandles) {
  SDLJoystickHandler a(&fake), b(&fake);
  a.start();
  b.start();
  // Each handler opens its own handle per pad: two handlers times two pads.
  EXPECT_EQ(fake.liveHandles(), 4);
  fake.pads.push_back(pad("third", 2, 0, 2));
  EXPECT_EQ(a.checkHotPlug(), 3);
  EXPECT_EQ(fake.liveHandles(), 3);  // only a's new ones: b's died with the restart
  queue(kJoyButtonDown, 2, 1);
  // The event names pad 2, which b's old records did not have. If b read before rebuilding, the
  // press would be dropped.
  EXPECT_EQ(b.poll(), std::set<int>{2});  // b rebuilt before reading
  EXPECT_EQ(b.deviceCount(), 3);
  EXPECT_EQ(b.device(2)->buttons[1], 1);
  EXPECT_EQ(fake.liveHandles(), 6);
  EXPECT_EQ(fake.staleCloses, 2);  // b's old records closed nothing
  EXPECT_EQ(b.checkHotPlug(), 3);
  // b catches up with the restart made by a and does not cause a second one.
  EXPECT_EQ(fake.restarts, 1);
  a.stop();
  b.stop();
  EXPECT_EQ(fake.liveHandles(), 0);
}

TEST_F(JoystickTest, ValidIndicesAreBelowBothCounts) {
  SDLJoystickHandler handler(&fake);
  EXPECT_FALSE(handler.isValidIndex(0));
  handler.start();
  // An index must be below both SDL's current count and the handler's own records. With two
  // records, index 1 fails when SDL reports 1, and index 2 fails even when SDL reports 5.
  struct Case {
    int sdlCount;
    int index;
    bool valid;
  } cases[] = {{-1, -1, false}, {-1, 0, true}, {-1, 1, true}, {-1, 2, false}, {1, 1, false}, {5, 2, false}};
  for (const Case &c : cases) {
    fake.sdlCountOverride = c.sdlCount;
    EXPECT_EQ(handler.isValidIndex(c.index), c.valid) << c.sdlCount << " " << c.index;
  }
}

TEST(JoystickAssignment, TheFirstPadGoesToTheFirstPlayerUsingOne) {
  kestest::WritableFolder folder;
  // With two players the first pad goes to player 2 in a single row, where player 1 has controller
  // 1 and player 2 has 2. The other two-player rows give 0 and 1. With one player, or none stored,
  // player 1 gets 0 and the second id is left unwritten.
  struct Case {
    int players;
    int p1Controller;  // 0: not stored
    int p2Controller;
    int p1Id;
    int p2Id;  // -5: not written
  } cases[] = {
      {2, 1, 2, 1, 0}, {2, 2, 2, 0, 1}, {2, 2, 1, 0, 1}, {2, 1, 1, 0, 1},
      {2, 0, 0, 0, 1}, {1, 1, 2, 0, -5}, {0, 1, 2, 0, -5}, {0, 0, 0, 0, -5},
  };
  CCUserDefault *s = CCUserDefault::sharedUserDefault();
  for (const Case &c : cases) {
    // Clears the ids written by the previous row, which would otherwise hide a missing write.
    s->clearStore();
    if (c.players) s->setIntegerForKey("nb_simultaneous_players", c.players);
    if (c.p1Controller) s->setIntegerForKey("p1_currentController", c.p1Controller);
    if (c.p2Controller) s->setIntegerForKey("p2_currentController", c.p2Controller);
    assignDefaultJoysticks();
    // The default -5 is not an id the function assigns here, so it separates "not written" from a
    // real 0.
    EXPECT_EQ(s->getIntegerForKey("p1_joystickID", -5), c.p1Id) << c.players << c.p1Controller << c.p2Controller;
    EXPECT_EQ(s->getIntegerForKey("p2_joystickID", -5), c.p2Id) << c.players << c.p1Controller << c.p2Controller;
  }
  EXPECT_EQ(ControllersManager::getInstance()->controllerMode, 0);
}

TEST(SdlJoysticks, TheVideoDriverIsTheDummyUnlessTheUserChoseOne) {
  // A value that is already in the environment must survive; the default applies only when the
  // variable is missing.
  setenv("SDL_VIDEODRIVER", "mine", 1);
  prepareSdlVideoDriver();
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "mine");
  unsetenv("SDL_VIDEODRIVER");
  prepareSdlVideoDriver();
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
}

TEST(SdlJoysticks, RealSdlStartsWithTheDummyVideoAndStops) {
  // Removes what an earlier test left behind, so that start has to choose the driver itself.
  unsetenv("SDL_VIDEODRIVER");
  JoystickBackend &sdl = joystickBackend();
  {
    SDLJoystickHandler handler;
    handler.start();
    EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
    EXPECT_EQ(sdl.wasInit(0xFFFF) & (kVideo | kJoy), kVideo | kJoy);
    // The machine running the test may have any number of pads, so only the lower bound is
    // checked.
    EXPECT_GE(handler.deviceCount(), 0);
    handler.poll();
    EXPECT_GE(handler.checkHotPlug(), 0);
    EXPECT_FALSE(handler.isValidIndex(-1));
  }
  // Called after the block, when the handler and its open pads are gone. Stopping a handler can
  // leave subsystems running, so SDL is shut down as a whole here.
  sdl.quit();
  EXPECT_EQ(sdl.wasInit(0xFFFF), 0u);
}

}  // namespace
