#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

// Hands work to the UI thread: any thread posts a task; the director drains the
// queue once per frame on the UI thread and runs the tasks in the order they were
// posted. A task posted while the queue drains runs on the next frame.
class CCUIThreadQueue {
 public:
  static CCUIThreadQueue *sharedQueue();

  void post(std::function<void()> task);
  // Runs the tasks queued when the drain starts; returns how many ran.
  size_t drain();
  size_t pending();
  // Drops every queued task without running it.
  void clear();

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  std::deque<std::function<void()>> m_running;
};

NS_CC_END
