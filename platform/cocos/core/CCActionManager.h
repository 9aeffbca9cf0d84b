#pragma once

#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

class CCAction;
class CCNode;
class CCSet;

// Runs the actions of every node. The director schedules it as a system-priority
// update target, so actions step before any other update. Actions and their
// targets are retained while the action runs. Adding and removing actions from
// inside an action's step is safe (a removed action is released after the frame).
class CCActionManager : public CCObject {
 public:
  CCActionManager();
  ~CCActionManager() override;

  void addAction(CCAction *action, CCNode *target, bool paused);
  void removeAllActions();
  void removeAllActionsFromTarget(CCObject *target);
  void removeAction(CCAction *action);
  void removeActionByTag(unsigned int tag, CCObject *target);
  CCAction *getActionByTag(unsigned int tag, CCObject *target);
  unsigned int numberOfRunningActionsInTarget(CCObject *target);
  void pauseTarget(CCObject *target);
  void resumeTarget(CCObject *target);
  // Pauses every target with running actions; returns them (autoreleased).
  CCSet *pauseAllRunningActions();
  void resumeTargets(CCSet *targets);

  void update(float dt) override;

 private:
  struct Entry {
    CCObject *target;
    bool paused;
    bool removed;
    std::vector<CCAction *> actions;  // null slots are removed actions
  };
  Entry *find(const CCObject *target);
  void dropAction(Entry &entry, size_t index);
  void dropEntry(Entry &entry);
  // Releases what was dropped and forgets emptied entries; nothing to do unless a drop
  // happened since the last pass.
  void compact();
  void collectReleased(std::vector<CCObject *> &out);

  std::vector<Entry *> m_entries;
  std::vector<CCObject *> m_graveyard;
  std::vector<CCObject *> m_released;  // compact's list, kept for its reserve
  bool m_bUpdating = false;
  bool m_bNeedsCompact = false;
  bool m_bReleasing = false;
};

NS_CC_END
