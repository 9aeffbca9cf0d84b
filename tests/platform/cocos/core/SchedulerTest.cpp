/*
 * Checks frame-driven timing in two layers: a bare CCScheduler that the tests update by hand, and
 * the action manager, run by a CCHeadlessDirector that steps whole frames. Scheduler callbacks
 * write a name to a shared log, so a test can compare both the number of calls and their order.
 * Actions write the times they are given to a vector owned by the test. Many checks rest on one
 * rule: the first frame of a timer or action only starts its clock, so n frames give at most n - 1
 * timer calls. Retain counts show when the scheduler or manager has let go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"

USING_NS_CC;

namespace {

// Shared by all targets, so that calls to different objects land in one sequence. SetUp empties it
// before each test.
std::vector<std::string> g_log;

class Target : public CCObject {
 public:
  explicit Target(std::string name) : m_name(std::move(name)) {}
  void update(float) override { g_log.push_back(m_name + ".update"); }
  void tick(float) { g_log.push_back(m_name + ".tick"); }
  // Removes its own timer while the scheduler is still walking this target's timers, then adds
  // another one to the same target. m_scheduler must be set before the first call.
  void selfRemoving(float) {
    g_log.push_back(m_name + ".selfRemoving");
    m_scheduler->unscheduleSelector(schedule_selector(Target::selfRemoving), this);
    m_scheduler->scheduleSelector(schedule_selector(Target::tick), this, 0.0f, false);
  }
  CCScheduler *m_scheduler = nullptr;

 private:
  std::string m_name;
};

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Runs after the test body, when targets declared there are already destroyed. A test with stack
  // targets must therefore unschedule them itself and not leave that to this method.
  void TearDown() override {
    scheduler->unscheduleAll();
    scheduler->release();
  }
  CCScheduler *scheduler = new CCScheduler();
};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenInOrderOfScheduling) {
  Target a("a"), b("b"), c("c"), d("d");
  scheduler->scheduleUpdateForTarget(&a, 5, false);
  scheduler->scheduleUpdateForTarget(&b, -1, false);
  scheduler->scheduleUpdateForTarget(&c, 5, false);
  // Held between b (-1) and the two targets at priority 5, but silent until resumed. That is why
  // d.update later appears in the middle of the log and not at its end.
  scheduler->scheduleUpdateForTarget(&d, 0, true);  // paused
  scheduler->update(0.016f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b.update", "a.update", "c.update"}));
  g_log.clear();
  scheduler->resumeTarget(&d);
  scheduler->unscheduleUpdateForTarget(&a);
  scheduler->update(0.016f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b.update", "d.update", "c.update"}));
  // The scheduler retains a target while it is scheduled, so a count of 1 means only the creating
  // reference is left.
  EXPECT_EQ(a.retainCount(), 1u);
  scheduler->unscheduleAll();  // the targets live on this frame
  EXPECT_EQ(b.retainCount(), 1u);
}

struct TimerCase {
  const char *name;
  float interval;
  // Counts the calls after the first one: 0 gives a single call and 2 gives three.
  unsigned int repeat;
  float delay;
  float dt;
  int frames;
  int expectedCalls;
};

TEST_F(SchedulerTest, SelectorsFollowIntervalDelayAndRepeat) {
  // The 0.25 s case shows that overshoot is dropped. Ten counted frames of 0.1 s reach the
  // interval at 0.3, 0.6 and 0.9 s, which makes 3 calls; carrying the extra 0.05 s over would
  // allow a fourth at 1.0 s. In the last case the delay replaces the first interval: one call
  // after 0.5 s, then two more 0.2 s apart.
  const TimerCase cases[] = {
      // The first frame only starts the clock.
      {"every frame", 0.0f, kCCRepeatForever, 0.0f, 0.1f, 5, 4},
      {"every 0.25 s", 0.25f, kCCRepeatForever, 0.0f, 0.1f, 11, 3},
      {"once after 0.3 s", 0.0f, 0, 0.3f, 0.1f, 10, 1},
      {"once at the next frame", 0.0f, 0, 0.0f, 0.1f, 10, 1},
      {"delay then twice more", 0.2f, 2, 0.5f, 0.1f, 40, 3},
  };
  for (const TimerCase &c : cases) {
    g_log.clear();
    Target t(c.name);
    scheduler->scheduleSelector(schedule_selector(Target::tick), &t, c.interval, c.repeat, c.delay, false);
    for (int i = 0; i < c.frames; ++i) scheduler->update(c.dt);
    EXPECT_EQ(static_cast<int>(g_log.size()), c.expectedCalls) << c.name;
    scheduler->unscheduleAllForTarget(&t);
    EXPECT_EQ(t.retainCount(), 1u) << c.name;
  }
}

TEST_F(SchedulerTest, OneShotFiresOnTheSecondFrameAndLeaves) {
  Target t("t");
  scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.0f, 0, 0.0f, false);
  scheduler->update(1.0f / 60);
  EXPECT_TRUE(g_log.empty());
  scheduler->update(1.0f / 60);
  EXPECT_EQ(g_log.size(), 1u);
  // A timer that has used up its repeats is removed by the scheduler itself, with no call to
  // unscheduleSelector.
  EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::tick), &t));
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndScheduleOthers) {
  Target t("t");
  t.m_scheduler = scheduler;
  scheduler->scheduleSelector(schedule_selector(Target::selfRemoving), &t, 0.0f, false);
  for (int i = 0; i < 4; ++i) scheduler->update(0.1f);
  // Frame 1 starts the clock and frame 2 runs selfRemoving. Ticks follow in frames 3 and 4, so the
  // timer added during frame 2 was already started within that same frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"t.selfRemoving", "t.tick", "t.tick"}));
  scheduler->unscheduleAllForTarget(&t);
  EXPECT_EQ(t.retainCount(), 1u);
}

TEST_F(SchedulerTest, PausedTargetsWaitAndRescheduleOnlyChangesTheInterval) {
  Target t("t");
  scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 0.0f, true);
  scheduler->update(0.1f);
  scheduler->update(0.1f);
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(scheduler->isTargetPaused(&t));
  // Time spent paused does not start the clock either: after resuming, one frame starts it and the
  // next one makes the single call.
  scheduler->resumeTarget(&t);
  scheduler->update(0.1f);
  scheduler->update(0.1f);
  EXPECT_EQ(g_log.size(), 1u);
  // Scheduling the same selector again must not add a second timer. A leftover timer with interval
  // 0 would fire in the next frame and raise the count to 2.
  scheduler->scheduleSelector(schedule_selector(Target::tick), &t, 10.0f, false);
  scheduler->update(0.1f);
  EXPECT_EQ(g_log.size(), 1u);
  scheduler->unscheduleAll();
}

// An interval action that records the times it is given.
class RecordingAction : public CCActionInterval {
 public:
  // The vector is borrowed, so it has to outlive the action.
  static RecordingAction *create(float d, std::vector<float> *times) {
    auto *a = new RecordingAction();
    a->initWithDuration(d);
    a->m_times = times;
    a->autorelease();
    return a;
  }
  void update(float time) override { m_times->push_back(time); }
  void stop() override {
    // Progress runs from 0 to 1, so -1 can't be mistaken for an update.
    m_times->push_back(-1.0f);
    CCActionInterval::stop();
  }

 private:
  std::vector<float> *m_times = nullptr;
};

class RemoveSelf : public CCActionInstant {
 public:
  static RemoveSelf *create() {
    auto *a = new RemoveSelf();
    a->autorelease();
    return a;
  }
  // Empties the target's action list from inside a step, while the manager is still working on
  // this very action.
  void update(float) override { m_pTarget->stopAllActions(); }
};

// An action that, once released for good, stops every action of another node.
class StopsOtherWhenGone : public CCActionInterval {
 public:
  static StopsOtherWhenGone *create(CCNode *other) {
    auto *a = new StopsOtherWhenGone();
    // With frames of 0.1 s the elapsed time goes 0, 0.1, 0.2, so the action finishes in its third
    // frame.
    a->initWithDuration(0.15f);
    a->m_other = other;
    a->autorelease();
    return a;
  }
  ~StopsOtherWhenGone() override { m_other->stopAllActions(); }

 private:
  CCNode *m_other = nullptr;
};

TEST(ActionManagerTest, IntervalActionsSeeTheirShareOfTheDurationAndStop) {
  CCHeadlessDirector headless;
  std::vector<float> times;
  CCScene *scene = CCScene::create();
  headless.director()->runWithScene(scene);
  headless.step();
  CCNode *node = CCNode::create();
  scene->addChild(node);
  CCAction *action = node->runAction(RecordingAction::create(0.4f, &times));
  action->setTag(7);
  EXPECT_EQ(node->getActionByTag(7), action);
  headless.stepFrames(6, 0.1f);
  ASSERT_EQ(times.size(), 6u);
  // The shares are elapsed time over 0.4 s: 0, 0.1, 0.2, 0.3 and 0.4 s, then the mark from stop().
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -1.0f};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(times[i], expected[i], 1e-4) << i;
  EXPECT_EQ(node->numberOfRunningActions(), 0u);

  // A paused node's actions wait; an action may stop every action of its node.
  times.clear();
  node->runAction(RecordingAction::create(1.0f, &times));
  node->pauseSchedulerAndActions();
  headless.stepFrames(3, 0.1f);
  EXPECT_TRUE(times.empty());  // started, never stepped
  node->resumeSchedulerAndActions();
  node->runAction(RemoveSelf::create());
  headless.step(0.1f);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  node->stopActionByTag(99);  // no such action: nothing happens
}

TEST(ActionManagerTest, AReleaseThatStopsAnotherNodesActionsReleasesThemToo) {
  CCHeadlessDirector headless;
  std::vector<float> times;
  CCScene *scene = CCScene::create();
  headless.director()->runWithScene(scene);
  headless.step();
  CCNode *a = CCNode::create();
  CCNode *b = CCNode::create();
  scene->addChild(a);
  scene->addChild(b);
  CCAction *longOne = b->runAction(RecordingAction::create(10.0f, &times));
  // Keeps the action alive past its removal, so that its retain count can still be read below.
  longOne->retain();
  a->runAction(StopsOtherWhenGone::create(b));
  headless.stepFrames(2, 0.1f);  // the manager holds the last reference once a frame is over
  EXPECT_EQ(a->numberOfRunningActions(), 1u);
  headless.step(0.1f);  // the action finishes; its release stops b's action
  EXPECT_EQ(a->numberOfRunningActions(), 0u);
  EXPECT_EQ(b->numberOfRunningActions(), 0u);
  EXPECT_EQ(longOne->retainCount(), 1u);
  longOne->release();
  headless.step(0.1f);
  EXPECT_EQ(times.size(), 3u);  // stepped in the three frames before it was removed, no more
}

}  // namespace
