/*
 * Drives per-frame updates and timed selectors from one update(dt) call. Each target has at most
 * one live update entry and one timer record, and each of those holds its own reference to the
 * target. While m_bUpdating is set, callbacks only mark entries as removed or append new ones, so
 * the indices and record pointers used by the walk stay valid. compact() then erases what was
 * marked, restores the priority order and releases the targets.
 */
#include "platform/cocos/core/CCScheduler.h"

#include <algorithm>

#include "platform/cocos/core/CCSet.h"

NS_CC_BEGIN

CCScheduler::CCScheduler() {
  m_updates.reserve(32);
  m_timerTargets.reserve(32);
}

CCScheduler::~CCScheduler() {
  unscheduleAll();
  compact();
}

CCScheduler::TargetTimers *CCScheduler::findTimers(const CCObject *target) const {
  auto it = m_timersByTarget.find(target);
  return it == m_timersByTarget.end() ? nullptr : it->second;
}

CCScheduler::UpdateEntry *CCScheduler::findUpdate(const CCObject *target) {
  for (UpdateEntry &e : m_updates) {
    if (e.target == target && !e.removed) return &e;
  }
  return nullptr;
}

const CCScheduler::UpdateEntry *CCScheduler::findUpdate(const CCObject *target) const {
  for (const UpdateEntry &e : m_updates) {
    if (e.target == target && !e.removed) return &e;
  }
  return nullptr;
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject *target, float interval, bool paused) {
  scheduleSelector(selector, target, interval, kCCRepeatForever, 0.0f, paused);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject *target, float interval, unsigned int repeat,
                                   float delay, bool paused) {
  CCAssert(selector && target, "a selector needs a target");
  if (!selector || !target) return;
  TargetTimers *entry = findTimers(target);
  if (!entry) {
    entry = new TargetTimers{target, paused, false, {}};
    // One reference per timer record, however many selectors it holds; compact() gives it back
    // when it deletes the record.
    target->retain();
    m_timerTargets.push_back(entry);
    m_timersByTarget[target] = entry;
  } else if (entry->removed) {
    // Unscheduled earlier in this frame and scheduled again.
    entry->removed = false;
    // The paused argument counts only for a new or revived record; a live one keeps its current
    // state.
    entry->paused = paused;
  }
  for (Timer &t : entry->timers) {
    if (t.selector == selector && !t.removed) {
      // Already scheduled: only the interval changes.
      t.interval = interval;
      return;
    }
  }
  // The elapsed value of -1 marks a clock that has not started; runTimer() sets it to 0 on its
  // first visit without firing.
  entry->timers.push_back(Timer{selector, interval, -1.0f, delay, repeat, 0, delay > 0.0f,
                                repeat == kCCRepeatForever, false});
}

void CCScheduler::scheduleUpdateForTarget(CCObject *target, int priority, bool paused) {
  if (!target) return;
  // findUpdate() skips removed entries, so a target unscheduled and scheduled again within one
  // frame gets a second entry with its own reference, and compact() drops the old one.
  if (UpdateEntry *existing = findUpdate(target)) {
    // Already scheduled: the first priority stays, the paused flag is taken.
    existing->paused = paused;
    return;
  }
  target->retain();
  UpdateEntry entry{target, priority, paused, false, m_bUpdating};
  if (m_bUpdating) {
    // The list is being walked: append, and sort it after the frame.
    m_updates.push_back(entry);
    m_bNeedsCompact = true;
  } else {
    // After every entry of the same or a lower priority.
    auto pos = std::find_if(m_updates.begin(), m_updates.end(),
                            [priority](const UpdateEntry &e) { return e.priority > priority; });
    m_updates.insert(pos, entry);
  }
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject *target) {
  TargetTimers *entry = findTimers(target);
  if (!entry) return;
  bool any = false;
  for (Timer &t : entry->timers) {
    if (t.selector == selector) t.removed = true;
    any = any || !t.removed;
  }
  // With no live timer left the whole record goes, and with it the reference to the target.
  if (!any) entry->removed = true;
  m_bNeedsCompact = true;
  // Outside a frame this may release the last reference, so the target can be deleted before the
  // call returns.
  if (!m_bUpdating) compact();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject *target) {
  if (UpdateEntry *e = findUpdate(target)) {
    e->removed = true;
    m_bNeedsCompact = true;
    if (!m_bUpdating) compact();
  }
}

void CCScheduler::unscheduleAllForTarget(CCObject *target) {
  if (!target) return;
  if (TargetTimers *entry = findTimers(target)) {
    for (Timer &t : entry->timers) t.removed = true;
    entry->removed = true;
    m_bNeedsCompact = true;
  }
  unscheduleUpdateForTarget(target);
  // The call above compacts only if it found an update entry; this covers a target that had timers
  // alone.
  if (!m_bUpdating) compact();
}

void CCScheduler::unscheduleAll() { unscheduleAllWithMinPriority(kCCPrioritySystem); }

// The priority limit applies to update entries only. Timers have no priority, so all of them are
// removed whatever the limit.
void CCScheduler::unscheduleAllWithMinPriority(int minPriority) {
  for (TargetTimers *entry : m_timerTargets) {
    for (Timer &t : entry->timers) t.removed = true;
    entry->removed = true;
  }
  for (UpdateEntry &e : m_updates) {
    if (e.priority >= minPriority) e.removed = true;
  }
  m_bNeedsCompact = true;
  if (!m_bUpdating) compact();
}

bool CCScheduler::isScheduled(SEL_SCHEDULE selector, CCObject *target) const {
  TargetTimers *entry = findTimers(target);
  if (!entry) return false;
  for (const Timer &t : entry->timers) {
    if (t.selector == selector && !t.removed) return true;
  }
  return false;
}

bool CCScheduler::isUpdateScheduled(const CCObject *target) const { return findUpdate(target) != nullptr; }

void CCScheduler::pauseTarget(CCObject *target) {
  if (TargetTimers *entry = findTimers(target)) entry->paused = true;
  if (UpdateEntry *e = findUpdate(target)) e->paused = true;
}

void CCScheduler::resumeTarget(CCObject *target) {
  if (TargetTimers *entry = findTimers(target)) entry->paused = false;
  if (UpdateEntry *e = findUpdate(target)) e->paused = false;
}

bool CCScheduler::isTargetPaused(CCObject *target) {
  // The timer record answers first; the update entry is asked only when there is none, and an
  // unknown target counts as not paused.
  if (TargetTimers *entry = findTimers(target)) return entry->paused;
  if (UpdateEntry *e = findUpdate(target)) return e->paused;
  return false;
}

CCSet *CCScheduler::pauseAllTargets() { return pauseAllTargetsWithMinPriority(kCCPrioritySystem); }

CCSet *CCScheduler::pauseAllTargetsWithMinPriority(int minPriority) {
  CCSet *set = CCSet::create();
  for (TargetTimers *entry : m_timerTargets) {
    if (entry->removed) continue;
    entry->paused = true;
    set->addObject(entry->target);
  }
  for (UpdateEntry &e : m_updates) {
    if (e.removed || e.priority < minPriority) continue;
    e.paused = true;
    set->addObject(e.target);
  }
  return set;
}

void CCScheduler::resumeTargets(CCSet *targets) {
  if (!targets) return;
  for (CCSetIterator it = targets->begin(); it != targets->end(); ++it) resumeTarget(*it);
}

void CCScheduler::runTimer(TargetTimers &entry, Timer &t, float dt) {
  if (t.elapsed < 0.0f) {
    // The first frame only starts the clock.
    t.elapsed = 0.0f;
    t.timesExecuted = 0;
    return;
  }
  t.elapsed += dt;
  bool fired = false;
  float firedWith = 0.0f;
  if (t.useDelay) {
    if (t.elapsed >= t.delay) {
      firedWith = t.elapsed;
      // The time beyond the delay counts towards the first interval: with a delay of 0.75 and
      // frames of 0.5 the call comes at 1.0 and 0.25 is carried over.
      t.elapsed -= t.delay;
      t.useDelay = false;
      fired = true;
    }
  } else if (t.elapsed >= t.interval) {
    firedWith = t.elapsed;
    // Here the excess is dropped: with an interval of 0.8 and frames of 0.5 the selector gets 1.0
    // and the clock restarts at 0.
    t.elapsed = 0.0f;
    fired = true;
  }
  if (!fired) return;
  ++t.timesExecuted;
  // With repeat 2 the counts 1 and 2 do not exceed it and 3 does, so the third call is the last.
  const bool last = !t.runForever && t.timesExecuted > t.repeat;
  const SEL_SCHEDULE selector = t.selector;
  if (last) {
    // Marked before the callback, so a callback that schedules the same selector again gets a new
    // timer instead of changing this finished one.
    t.removed = true;
    m_bNeedsCompact = true;
  }
  // t may move if the callback schedules more timers on this target: not used after.
  (entry.target->*selector)(firedWith);
}

void CCScheduler::update(float dt) {
  m_bUpdating = true;
  if (m_fTimeScale != 1.0f) dt *= m_fTimeScale;

  for (size_t i = 0; i < m_updates.size(); ++i) {
    // A copy, because target->update() may schedule another target and reallocate m_updates. The
    // flags are read when the entry's turn comes, so a removal or pause by an earlier callback
    // already counts in this frame.
    UpdateEntry e = m_updates[i];
    if (e.removed || e.paused || e.fresh) continue;
    e.target->update(dt);
  }

  for (size_t i = 0; i < m_timerTargets.size(); ++i) {
    TargetTimers *entry = m_timerTargets[i];
    if (entry->removed || entry->paused) continue;
    for (size_t j = 0; j < entry->timers.size(); ++j) {
      // Checked before each timer, since the previous callback may have unscheduled or paused this
      // very target.
      if (entry->removed || entry->paused) break;
      Timer &t = entry->timers[j];
      if (t.removed) continue;
      runTimer(*entry, t, dt);
    }
  }

  // Cleared before compact(), so that destructors run by its releases change the lists directly
  // instead of leaving marks for a later frame.
  m_bUpdating = false;
  for (UpdateEntry &e : m_updates) e.fresh = false;
  compact();
}

void CCScheduler::compact() {
  if (!m_bNeedsCompact) return;
  // Cleared first, so a nested call from a release below can set it again and do its own pass.
  m_bNeedsCompact = false;
  // Removed update entries go; late additions find their priority place (stable).
  std::vector<CCObject *> released;
  for (const UpdateEntry &e : m_updates) {
    if (e.removed) released.push_back(e.target);
  }
  m_updates.erase(std::remove_if(m_updates.begin(), m_updates.end(), [](const UpdateEntry &e) { return e.removed; }),
                  m_updates.end());
  // Late additions sit at the end: priorities 0, 5 and a late 0 become 0, late 0, 5.
  std::stable_sort(m_updates.begin(), m_updates.end(),
                   [](const UpdateEntry &a, const UpdateEntry &b) { return a.priority < b.priority; });

  for (size_t i = 0; i < m_timerTargets.size();) {
    TargetTimers *entry = m_timerTargets[i];
    entry->timers.erase(std::remove_if(entry->timers.begin(), entry->timers.end(),
                                       [](const Timer &t) { return t.removed; }),
                        entry->timers.end());
    // Covers a target whose last timer ran out by its repeat count, where only the timer was
    // marked.
    if (entry->timers.empty()) entry->removed = true;
    if (entry->removed) {
      m_timersByTarget.erase(entry->target);
      released.push_back(entry->target);
      delete entry;
      // The next record moves into index i, so i is not advanced.
      m_timerTargets.erase(m_timerTargets.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Released last: a target's destructor may come back here.
  for (CCObject *o : released) o->release();
}

NS_CC_END
