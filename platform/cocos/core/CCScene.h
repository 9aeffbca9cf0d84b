#pragma once

#include <string>

#include "platform/cocos/core/CCNode.h"

NS_CC_BEGIN

// The root of what the director shows: a node of the window's size whose anchor
// is the centre and whose position places its bottom-left corner.
class CCScene : public CCNode {
 public:
  CCScene();
  ~CCScene() override = default;

  static CCScene *create();
  bool init() override;

  // A transition between two scenes answers true; the director then leaves the
  // enter and exit calls of the scenes to it.
  virtual bool isTransition() const { return false; }
  // For a transition, the scene it leads to; null otherwise.
  virtual CCScene *getInScene() { return nullptr; }
  // The name the scene trace and the recorded scene changes use: the class of the
  // scene, or of its first child when the scene is a plain CCScene holding a layer.
  virtual const char *sceneClassName();

 private:
  std::string m_className;
};

// The demangled class name of an object without its namespaces.
std::string ccClassName(const CCObject *object);

NS_CC_END
