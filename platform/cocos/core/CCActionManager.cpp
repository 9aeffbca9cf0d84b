/*
 * Steps the actions of each unpaused target once per update and puts off every removal until no
 * walk is under way. An entry per target holds its actions; removing one empties its slot or flags
 * the entry and moves the reference to the graveyard, and compact() later erases and releases.
 * m_bUpdating holds compaction back during a walk, and m_bReleasing tells a nested compact() that
 * an outer one is still releasing. The references taken in addAction() are given back there.
 */
#include "platform/cocos/core/CCActionManager.h"

#include <algorithm>

#include "platform/cocos/core/CCAction.h"
#include "platform/cocos/core/CCNode.h"
#include "platform/cocos/core/CCSet.h"

NS_CC_BEGIN

CCActionManager::CCActionManager() {
  m_entries.reserve(64);
  m_graveyard.reserve(16);
  m_released.reserve(32);
}

CCActionManager::~CCActionManager() {
  removeAllActions();
  compact();
}

CCActionManager::Entry *CCActionManager::find(const CCObject *target) {
  for (Entry *e : m_entries) {
    // Flagged entries are passed over, so a target that is dropped and gets a new action in the
    // same frame receives a fresh entry while the old one waits for compaction.
    if (e->target == target && !e->removed) return e;
  }
  return nullptr;
}

void CCActionManager::addAction(CCAction *action, CCNode *target, bool paused) {
  CCAssert(action && target, "an action needs a target");
  if (!action || !target) return;
  Entry *entry = find(target);
  if (!entry) {
    // The paused argument counts only for a new entry; a target that already has one keeps its
    // current state.
    entry = new Entry{target, paused, false, {}};
    target->retain();
    m_entries.push_back(entry);
  }
  CCAssert(std::find(entry->actions.begin(), entry->actions.end(), action) == entry->actions.end(),
           "the action is already running on this target");
  action->retain();
  // update() reads the size again on each turn, so an action appended to the entry being stepped
  // takes its first step in the same frame.
  entry->actions.push_back(action);
  action->startWithTarget(target);
}

void CCActionManager::dropAction(Entry &entry, size_t index) {
  CCAction *action = entry.actions[index];
  if (!action) return;
  // The slot is emptied, not erased, so the indexes of a running update() stay valid.
  entry.actions[index] = nullptr;
  // Released after the frame: the action may be the one stepping now.
  m_graveyard.push_back(action);
  m_bNeedsCompact = true;
  if (!m_bUpdating) compact();
}

void CCActionManager::dropEntry(Entry &entry) {
  for (size_t i = 0; i < entry.actions.size(); ++i) {
    if (entry.actions[i]) {
      m_graveyard.push_back(entry.actions[i]);
      entry.actions[i] = nullptr;
    }
  }
  entry.removed = true;
  m_bNeedsCompact = true;
  if (!m_bUpdating) compact();
}

void CCActionManager::removeAllActions() {
  // Compacting erases entries: do it once, after the walk over them.
  const bool wasUpdating = m_bUpdating;
  m_bUpdating = true;
  for (Entry *e : m_entries) {
    if (!e->removed) dropEntry(*e);
  }
  m_bUpdating = wasUpdating;
  // When called from inside a step, the saved flag is true and the compaction is left to update().
  if (!m_bUpdating) compact();
}

void CCActionManager::removeAllActionsFromTarget(CCObject *target) {
  if (Entry *e = find(target)) dropEntry(*e);
}

void CCActionManager::removeAction(CCAction *action) {
  if (!action) return;
  // The original target is used because stop() clears the current one.
  Entry *e = find(action->getOriginalTarget());
  if (!e) return;
  for (size_t i = 0; i < e->actions.size(); ++i) {
    if (e->actions[i] == action) {
      dropAction(*e, i);
      return;
    }
  }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject *target) {
  Entry *e = find(target);
  if (!e) return;
  for (size_t i = 0; i < e->actions.size(); ++i) {
    // Both sides are compared as unsigned, so the tag -1 matches itself. Only the first match is
    // removed.
    if (e->actions[i] && static_cast<unsigned int>(e->actions[i]->getTag()) == tag) {
      dropAction(*e, i);
      return;
    }
  }
}

CCAction *CCActionManager::getActionByTag(unsigned int tag, CCObject *target) {
  Entry *e = find(target);
  if (!e) return nullptr;
  for (CCAction *a : e->actions) {
    if (a && static_cast<unsigned int>(a->getTag()) == tag) return a;
  }
  return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject *target) {
  Entry *e = find(target);
  if (!e) return 0;
  return static_cast<unsigned int>(std::count_if(e->actions.begin(), e->actions.end(), [](CCAction *a) { return a; }));
}

void CCActionManager::pauseTarget(CCObject *target) {
  if (Entry *e = find(target)) e->paused = true;
}

void CCActionManager::resumeTarget(CCObject *target) {
  if (Entry *e = find(target)) e->paused = false;
}

CCSet *CCActionManager::pauseAllRunningActions() {
  CCSet *set = CCSet::create();
  for (Entry *e : m_entries) {
    // Targets that were already paused are left out of the set, so handing it to resumeTargets()
    // does not wake them.
    if (e->removed || e->paused) continue;
    e->paused = true;
    set->addObject(e->target);
  }
  return set;
}

void CCActionManager::resumeTargets(CCSet *targets) {
  if (!targets) return;
  for (CCSetIterator it = targets->begin(); it != targets->end(); ++it) resumeTarget(*it);
}

void CCActionManager::update(float dt) {
  m_bUpdating = true;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry *e = m_entries[i];
    if (e->removed || e->paused) continue;
    for (size_t j = 0; j < e->actions.size(); ++j) {
      CCAction *action = e->actions[j];
      if (!action) continue;
      // The action may remove itself here and still be used below: the graveyard keeps its
      // reference until after the walk.
      action->step(dt);
      // The step may have removed the action, or every action of the target.
      if (e->actions[j] == action && action->isDone()) {
        action->stop();
        // stop() can remove the action too, in which case the slot is already null.
        if (e->actions[j] == action) dropAction(*e, j);
      }
      // Reading the entry is valid even after its removal, since entries are deleted only by
      // compaction.
      if (e->removed || e->paused) break;
    }
  }
  m_bUpdating = false;
  compact();
}

void CCActionManager::compact() {
  if (!m_bNeedsCompact) return;
  // Cleared before anything is released, so a drop caused by a release sets it again and gets its
  // own pass.
  m_bNeedsCompact = false;
  // Releasing may come back here (a node's last release drops its actions): that inner
  // pass collects into a vector of its own, the outer one keeps the member's reserve.
  if (m_bReleasing) {
    // Appending to m_released here could reallocate it under the outer loop.
    std::vector<CCObject *> released;
    collectReleased(released);
    for (CCObject *o : released) o->release();
    return;
  }
  m_bReleasing = true;
  collectReleased(m_released);
  for (CCObject *o : m_released) o->release();
  m_released.clear();
  m_bReleasing = false;
}

void CCActionManager::collectReleased(std::vector<CCObject *> &out) {
  // Actions first, then their targets.
  out.insert(out.end(), m_graveyard.begin(), m_graveyard.end());
  m_graveyard.clear();
  for (size_t i = 0; i < m_entries.size();) {
    Entry *e = m_entries[i];
    // Squeezes out the emptied slots: three slots with the middle one null become two, in the same
    // order. An entry left without actions goes as well, even if it was never flagged.
    e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
    if (e->actions.empty() || e->removed) {
      for (CCAction *a : e->actions) out.push_back(a);
      // The target is only collected here and released after the walk, because its destructor may
      // call back into the manager and change m_entries.
      out.push_back(e->target);
      delete e;
      m_entries.erase(m_entries.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

NS_CC_END
