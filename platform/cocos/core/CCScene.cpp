/*
 * Builds the scene node and works out the class name reported for it. init() sizes the scene to
 * the director's window, and create() returns an autoreleased scene or null. sceneClassName()
 * relies on ccClassName(), which demangles the runtime type and cuts off the enclosing scopes.
 */
#include "platform/cocos/core/CCScene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/cocos/core/CCDirector.h"

NS_CC_BEGIN

std::string ccClassName(const CCObject *object) {
  if (!object) return std::string();
  const char *mangled = typeid(*object).name();
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy; on
  // failure it is null, which free accepts.
  std::free(demangled);
  // Namespaces (and enclosing scopes) are left out; template arguments stay.
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    // In "cocos2d::CCScene" the colons are at 7 and 8, so start becomes 9 and "CCScene" remains.
    if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

CCScene::CCScene() {
  m_bIgnoreAnchorPointForPosition = true;
  setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene *CCScene::create() {
  auto *scene = new CCScene();
  if (scene->init()) {
    scene->autorelease();
    return scene;
  }
  delete scene;
  return nullptr;
}

bool CCScene::init() {
  setContentSize(CCDirector::sharedDirector()->getWinSize());
  return true;
}

const char *CCScene::sceneClassName() {
  std::string name = ccClassName(this);
  if (name == "CCScene" && getChildrenCount() > 0) {
    sortAllChildren();
    // The first child added at the lowest z: the screen's layer.
    CCNode *first = nullptr;
    CCObject *object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
      auto *child = static_cast<CCNode *>(object);
      if (!first || child->getOrderOfArrival() < first->getOrderOfArrival()) first = child;
    }
    name = ccClassName(first);
  }
  // Kept in a member so the returned pointer outlives this call; the next call overwrites it.
  m_className = name;
  return m_className.c_str();
}

NS_CC_END
