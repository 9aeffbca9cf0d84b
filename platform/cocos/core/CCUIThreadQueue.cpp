/*
 * Posted tasks collect in one deque under the mutex; a drain swaps them into a second deque and
 * runs them unlocked.
 */
#include "platform/cocos/core/CCUIThreadQueue.h"

NS_CC_BEGIN

CCUIThreadQueue *CCUIThreadQueue::sharedQueue() {
  static CCUIThreadQueue queue;
  return &queue;
}

void CCUIThreadQueue::post(std::function<void()> task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_tasks.push_back(std::move(task));
}

size_t CCUIThreadQueue::drain() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tasks.empty()) return 0;
    m_running.swap(m_tasks);
  }
  // The tasks run without the lock, so they may post again (for the next frame).
  size_t ran = 0;
  while (!m_running.empty()) {
    std::function<void()> task = std::move(m_running.front());
    m_running.pop_front();
    task();
    ++ran;
  }
  return ran;
}

size_t CCUIThreadQueue::pending() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tasks.size();
}

void CCUIThreadQueue::clear() {
  // Declared outside the locked block, so the tasks are destroyed after the mutex is released and
  // a captured object's destructor may post without deadlock.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_tasks);
  }
}

NS_CC_END
