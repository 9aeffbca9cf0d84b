/*
 * Follows events from their post calls through the queue to the handler that currentEventHandler
 * points to. A drain takes events in order and calls the typed operation that belongs to each, and
 * the recording handler turns that call into a line of text to compare. The queue, the handler
 * pointer, the pending-start flag and the music resumer are shared by the whole process, so tests
 * must not leave them set. Several tests change the handler or post again from inside a drain, and
 * one posts from several threads while the test thread drains.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Emulator/EmuEvent.h"

namespace {

// Records each typed operation as text.
class RecordingHandler : public EmulatorHandler {
 public:
  const char *name() const override { return "RecordingHandler"; }
  void emuStart() override { log.push_back("start"); }
  // to_string turns a bool into "1" or "0", which is the form the expected texts use.
  void emuEndIntro(bool u) override { log.push_back("endIntro " + std::to_string(u)); }
  void emuEndHowToPlay(bool u) override { log.push_back("endHowToPlay " + std::to_string(u)); }
  void emuExit() override { log.push_back("exit"); }
  void emuGameOver() override {
    log.push_back("gameOver");
    // The hook runs after the log entry is made, so the event is recorded even when the hook posts
    // another or changes the handler.
    if (onGameOver) onGameOver();
  }
  void emuHighScore(int score, int player) override {
    log.push_back("highScore " + std::to_string(score) + " " + std::to_string(player));
  }
  void emuPause() override { log.push_back("pause"); }
  void emuConnect(const char *label, int p) override { log.push_back(std::string("connect ") + label + " " + std::to_string(p)); }
  void emuLobbyError() override { log.push_back("lobbyError"); }
  void emuAchievement(int id) override {
    log.push_back("achievement " + std::to_string(id));
    if (onAchievement) onAchievement(id);
  }
  // The peer arrives by pointer; its value is written out at once and the pointer is not kept.
  void emuCloseP2P(const uint64_t *peer) override { log.push_back("closeP2P " + std::to_string(*peer)); }
  void emuShowWait(bool show, int reason) override {
    log.push_back("showWait " + std::to_string(show) + " " + std::to_string(reason));
  }

  std::vector<std::string> log;
  // Optional hooks called in the middle of a drain; an empty one is skipped.
  std::function<void()> onGameOver;
  std::function<void(int)> onAchievement;
};

// A screen that keeps every default.
class PlainHandler : public EmulatorHandler {
 public:
  const char *name() const override { return "PlainHandler"; }
};

// Handlers are locals of the tests, so a pointer left set would dangle once the test returns.
// Events posted with no handler stay queued, which is why the queue is emptied as well.
struct EventQueueTest : ::testing::Test {
  void SetUp() override {
    currentEventHandler = nullptr;
    EventQueue::clear();
  }
  void TearDown() override {
    currentEventHandler = nullptr;
    EventQueue::clear();
  }
};

TEST_F(EventQueueTest, EventsWaitWhileNoHandlerIsRegisteredThenArriveInOrder) {
  EmulatorAchievementEvent::post(3);
  EmulatorGameOverEvent::post();
  EmulatorAchievementEvent::post(7);
  EventQueue::dispatchAll();  // nobody listens: nothing is lost
  EXPECT_EQ(EventQueue::size(), 3u);

  RecordingHandler h;
  currentEventHandler = &h;
  EventQueue::dispatchAll();
  EXPECT_EQ(h.log, (std::vector<std::string>{"achievement 3", "gameOver", "achievement 7"}));
  EXPECT_EQ(EventQueue::size(), 0u);
}

TEST_F(EventQueueTest, DoubleDispatchReachesTheTypedOperationWithItsPayload) {
  RecordingHandler h;
  currentEventHandler = &h;
  // The expectation is a list because one post can lead to several operations: postPeerLost first
  // hides the wait and then shows it with reason 1.
  struct Case {
    std::function<void()> post;
    std::vector<std::string> expected;
  };
  // The peer id must come through with all 64 bits: 0x1122334455667788 is 1234605616436508552 in
  // decimal.
  const std::vector<Case> cases = {
      {[] { gameStartPending = true; EmulatorStartEvent::post(); }, {"start"}},
      {[] { EmulatorEndIntroEvent::post(true); }, {"endIntro 1"}},
      {[] { EmulatorEndHowToPlayEvent::post(false); }, {"endHowToPlay 0"}},
      {[] { EmulatorExitEvent::post(); }, {"exit"}},
      {[] { EmulatorGameOverEvent::post(); }, {"gameOver"}},
      // The handler gets the low 32 bits of the 64-bit score, player 1.
      {[] { EmulatorHighScoreEvent::post(0x100000000LL + 12345); }, {"highScore 12345 1"}},
      {[] { EmulatorPauseEvent::post(); }, {"pause"}},
      {[] { EmulatorConnectEvent::post(2); }, {"connect Galaxy_Connection 2"}},
      {[] { EmulatorLobbyErrorEvent::post(); }, {"lobbyError"}},
      {[] { EmulatorAchievementEvent::post(29); }, {"achievement 29"}},
      {[] { EmulatorCloseP2PEvent::post(0x1122334455667788ULL); }, {"closeP2P 1234605616436508552"}},
      {[] { EmulatorShowWaitEvent::postShow(); }, {"showWait 1 0"}},
      {[] { EmulatorShowWaitEvent::postHide(); }, {"showWait 0 0"}},
      {[] { EmulatorShowWaitEvent::postPeerLost(); }, {"showWait 0 0", "showWait 1 1"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case is compared alone, so the lines of the one before must go.
    h.log.clear();
    cases[i].post();
    EventQueue::dispatchAll();
    EXPECT_EQ(h.log, cases[i].expected) << "case " << i;
  }
}

TEST_F(EventQueueTest, StartEventClearsThePendingStart) {
  gameStartPending = true;
  EmulatorStartEvent::post();
  // Nothing has been dispatched yet: the post itself clears the flag.
  EXPECT_FALSE(gameStartPending.load());
}

TEST_F(EventQueueTest, EventPostedDuringADrainIsDeliveredInTheSameDrain) {
  RecordingHandler h;
  // The new event joins the tail while the pause is still queued, so it is delivered after the
  // pause.
  h.onGameOver = [] { EmulatorAchievementEvent::post(11); };
  currentEventHandler = &h;
  EmulatorGameOverEvent::post();
  EmulatorPauseEvent::post();
  EventQueue::dispatchAll();
  EXPECT_EQ(h.log, (std::vector<std::string>{"gameOver", "pause", "achievement 11"}));
  EXPECT_EQ(EventQueue::size(), 0u);
}

TEST_F(EventQueueTest, HandlerThatUnregistersMidDrainLeavesTheRestQueued) {
  RecordingHandler first;
  first.onAchievement = [&](int id) {
    // Event 2 is already logged when the pointer is cleared, so the drain stops with 3 and 4 still
    // queued.
    if (id == 2) currentEventHandler = nullptr;  // a screen change inside the handler
  };
  currentEventHandler = &first;
  for (int id = 1; id <= 4; ++id) EmulatorAchievementEvent::post(id);
  EventQueue::dispatchAll();
  EXPECT_EQ(first.log, (std::vector<std::string>{"achievement 1", "achievement 2"}));
  EXPECT_EQ(EventQueue::size(), 2u);

  RecordingHandler next;
  currentEventHandler = &next;
  EventQueue::dispatchAll();
  EXPECT_EQ(next.log, (std::vector<std::string>{"achievement 3", "achievement 4"}));
}

TEST_F(EventQueueTest, HandlerReplacedMidDrainGetsTheRestOnTheNextDrain) {
  RecordingHandler first, second;
  // The drain ends when the handler changes; event 2 is not passed to the second handler until
  // dispatchAll is called again.
  first.onAchievement = [&](int) { currentEventHandler = &second; };
  currentEventHandler = &first;
  EmulatorAchievementEvent::post(1);
  EmulatorAchievementEvent::post(2);
  EventQueue::dispatchAll();
  EXPECT_EQ(first.log, (std::vector<std::string>{"achievement 1"}));
  EXPECT_TRUE(second.log.empty());
  EventQueue::dispatchAll();
  EXPECT_EQ(second.log, (std::vector<std::string>{"achievement 2"}));
}

TEST_F(EventQueueTest, AnEventOfAnotherKindIsDeletedWithoutEffect) {
  // Derives from the base alone, so no typed operation fits it; the pause queued behind it shows
  // that the drain carries on.
  struct Foreign : EmuEvent {};
  RecordingHandler h;
  currentEventHandler = &h;
  EventQueue::push(new Foreign());
  EmulatorPauseEvent::post();
  EventQueue::dispatchAll();
  EXPECT_EQ(h.log, (std::vector<std::string>{"pause"}));
}

TEST_F(EventQueueTest, DefaultHandlersOfTheOtherKindsDoNothing) {
  PlainHandler h;
  currentEventHandler = &h;
  EmulatorGameOverEvent::post();
  EmulatorHighScoreEvent::post(5);
  EmulatorShowWaitEvent::postPeerLost();
  EventQueue::dispatchAll();
  // An empty queue shows that the events were consumed although the handler ignored them.
  EXPECT_EQ(EventQueue::size(), 0u);
}

TEST_F(EventQueueTest, StaleStartEventOnAScreenThatCannotStartAssertsInDebugAndIsIgnoredInRelease) {
  PlainHandler h;
  currentEventHandler = &h;
  EmulatorStartEvent::post();
  // In a debug build the dispatch runs in a child process that must die with "emuStart" in its
  // output, so the event stays in this process's queue until TearDown. With NDEBUG the statement
  // simply runs here.
  EXPECT_DEBUG_DEATH(EventQueue::dispatchAll(), "emuStart");
}

TEST_F(EventQueueTest, MusicResumerRunsBeforeGameOverPauseAndLobbyErrorOnly) {
  // Static so that the lambda can reach it without a capture; set to 0 below because a repeated
  // run in one process would keep the old count.
  static int resumed;
  resumed = 0;
  setMusicResumer([] { ++resumed; });
  EmulatorGameOverEvent::post();
  EmulatorPauseEvent::post();
  EmulatorLobbyErrorEvent::post();
  EmulatorAchievementEvent::post(1);
  EmulatorShowWaitEvent::postShow();
  // The resumer is removed before any dispatch, so the 3 calls happened while posting: game over,
  // pause and lobby error, with none from the last two events.
  setMusicResumer(nullptr);
  EXPECT_EQ(resumed, 3);
}

TEST_F(EventQueueTest, PostsFromSeveralThreadsAllArriveOnTheUiThread) {
  RecordingHandler h;
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([t] {
      // The id carries both producer and position: 2017 is event 17 of producer 2. This works
      // while kEach stays at or below 1000.
      for (int i = 0; i < kEach; ++i) EmulatorAchievementEvent::post(t * 1000 + i);
    });
  currentEventHandler = &h;
  size_t delivered = 0;
  // The limit turns a lost event into a failed count instead of an endless loop.
  for (int spins = 0; spins < 100000 && delivered < size_t(kThreads * kEach); ++spins) {
    EventQueue::dispatchAll();
    delivered = h.log.size();
  }
  for (auto &t : producers) t.join();
  // Picks up what was posted after the loop gave up or made its last pass.
  EventQueue::dispatchAll();
  ASSERT_EQ(h.log.size(), size_t(kThreads * kEach));
  // Each producer's events keep their order.
  std::vector<int> last(kThreads, -1);
  for (const std::string &line : h.log) {
    const int v = std::stoi(line.substr(std::string("achievement ").size()));
    // Strictly rising positions also rule out duplicates; "achievement 2017" compares 17 with the
    // last position seen from producer 2, which starts at -1.
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
}

}  // namespace
