/*
 * Holds references handed over by callers and drops them when a pool is cleared. Pools form a
 * stack inside one shared manager: additions go to the top pool, and pop() drains that pool but
 * leaves the bottom one in place. An object's m_uAutoReleaseCount goes up with each entry added
 * and comes down as the entry is drained.
 */
#include "platform/cocos/core/CCAutoreleasePool.h"

#include <algorithm>

NS_CC_BEGIN

CCAutoreleasePool::CCAutoreleasePool() { m_objects.reserve(64); }

CCAutoreleasePool::~CCAutoreleasePool() { clear(); }

void CCAutoreleasePool::addObject(CCObject *object) {
  m_objects.push_back(object);
  ++object->m_uAutoReleaseCount;
}

void CCAutoreleasePool::removeObject(CCObject *object) {
  // Only an object deleted outside the pool comes here: forget every entry of it.
  for (auto &entry : m_objects) {
    if (entry == object) {
      entry = nullptr;
      --object->m_uAutoReleaseCount;
    }
  }
  for (auto &entry : m_draining) {
    if (entry == object) entry = nullptr;
  }
}

void CCAutoreleasePool::clear() {
  // Objects released here may autorelease others; those go into the fresh list and
  // are released by this same clear, so nothing handed over is kept past the frame.
  while (!m_objects.empty()) {
    // m_draining is empty here, so the swap leaves m_objects empty for objects that arrive during
    // the releases.
    m_draining.swap(m_objects);
    for (size_t i = 0; i < m_draining.size(); ++i) {
      CCObject *object = m_draining[i];
      if (!object) continue;
      // The slot is emptied and the count lowered before release(), which may destroy the object;
      // neither may touch it afterwards.
      m_draining[i] = nullptr;
      --object->m_uAutoReleaseCount;
      object->release();
    }
    m_draining.clear();
  }
}

namespace {
CCPoolManager *g_poolManager = nullptr;
}

CCPoolManager *CCPoolManager::sharedPoolManager() {
  if (!g_poolManager) g_poolManager = new CCPoolManager();
  return g_poolManager;
}

void CCPoolManager::purgePoolManager() {
  CCPoolManager *manager = g_poolManager;
  if (!manager) return;
  // The global still points here during the drain, so code reached through it finds this manager
  // instead of creating a second one.
  manager->finalize();
  g_poolManager = nullptr;
  delete manager;
}

CCPoolManager::CCPoolManager() { m_pools.push_back(new CCAutoreleasePool()); }

CCPoolManager::~CCPoolManager() {
  for (auto *pool : m_pools) {
    pool->clear();
    delete pool;
  }
}

void CCPoolManager::finalize() {
  while (m_pools.size() > 1) pop();
  m_pools.back()->clear();
}

void CCPoolManager::push() { m_pools.push_back(new CCAutoreleasePool()); }

void CCPoolManager::pop() {
  CCAutoreleasePool *pool = m_pools.back();
  // The pool stays on top while it drains, so late additions land in it and go in the same
  // clear().
  pool->clear();
  if (m_pools.size() > 1) {
    m_pools.pop_back();
    delete pool;
  }
}

void CCPoolManager::removeObject(CCObject *object) {
  for (auto *pool : m_pools) pool->removeObject(object);
}

void CCPoolManager::addObject(CCObject *object) { getCurReleasePool()->addObject(object); }

CCAutoreleasePool *CCPoolManager::getCurReleasePool() { return m_pools.back(); }

NS_CC_END
