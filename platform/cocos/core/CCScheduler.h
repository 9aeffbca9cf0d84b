#pragma once

#include <climits>
#include <unordered_map>
#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

#define kCCRepeatForever (UINT_MAX - 1)
// Priority of the engine's own update targets (the action manager): before all others.
enum { kCCPrioritySystem = INT_MIN, kCCPriorityNonSystemMin = kCCPrioritySystem + 1 };

// Runs, on every frame, the update targets (target->update(dt), ordered by
// priority, lower first, equal priorities in the order they were scheduled)
// and then the selectors (each with its own interval, delay and repeat count).
// Targets are retained while they have anything scheduled. Scheduling or
// unscheduling from inside a callback is safe: removals take effect at once,
// additions are first run on the next frame.
class CCScheduler : public CCObject {
 public:
  CCScheduler();
  ~CCScheduler() override;

  float getTimeScale() const { return m_fTimeScale; }
  void setTimeScale(float timeScale) { m_fTimeScale = timeScale; }

  // Advances every timer by dt (times the time scale).
  void update(float dt) override;

  // A selector called every interval seconds (0: every frame), after delay for the
  // first call, repeat + 1 times in all (kCCRepeatForever: until unscheduled). The first
  // frame after scheduling only starts the clock. Scheduling it again updates its
  // interval. A paused target's selectors wait.
  void scheduleSelector(SEL_SCHEDULE selector, CCObject *target, float interval, unsigned int repeat, float delay,
                        bool paused);
  void scheduleSelector(SEL_SCHEDULE selector, CCObject *target, float interval, bool paused);
  void scheduleUpdateForTarget(CCObject *target, int priority, bool paused);

  void unscheduleSelector(SEL_SCHEDULE selector, CCObject *target);
  void unscheduleUpdateForTarget(const CCObject *target);
  void unscheduleAllForTarget(CCObject *target);
  void unscheduleAll();
  void unscheduleAllWithMinPriority(int minPriority);

  bool isScheduled(SEL_SCHEDULE selector, CCObject *target) const;
  bool isUpdateScheduled(const CCObject *target) const;

  void pauseTarget(CCObject *target);
  void resumeTarget(CCObject *target);
  bool isTargetPaused(CCObject *target);
  // Pauses every target and returns them in a set (autoreleased), for resumeTargets.
  class CCSet *pauseAllTargets();
  class CCSet *pauseAllTargetsWithMinPriority(int minPriority);
  void resumeTargets(class CCSet *targets);

 private:
  struct Timer {
    SEL_SCHEDULE selector;
    float interval;
    float elapsed;
    float delay;
    unsigned int repeat;
    unsigned int timesExecuted;
    bool useDelay;
    bool runForever;
    bool removed;
  };
  struct TargetTimers {
    CCObject *target;
    bool paused;
    bool removed;
    std::vector<Timer> timers;
  };
  struct UpdateEntry {
    CCObject *target;
    int priority;
    bool paused;
    bool removed;
    bool fresh;
  };

  TargetTimers *findTimers(const CCObject *target) const;
  UpdateEntry *findUpdate(const CCObject *target);
  const UpdateEntry *findUpdate(const CCObject *target) const;
  void compact();
  void runTimer(TargetTimers &entry, Timer &timer, float dt);

  float m_fTimeScale = 1.0f;
  bool m_bUpdating = false;
  bool m_bNeedsCompact = false;
  std::vector<UpdateEntry> m_updates;
  std::vector<TargetTimers *> m_timerTargets;
  std::unordered_map<const CCObject *, TargetTimers *> m_timersByTarget;
};

NS_CC_END
