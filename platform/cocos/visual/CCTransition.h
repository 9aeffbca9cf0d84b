#pragma once

#include "platform/cocos/core/CCScene.h"
#include "platform/cocos/core/ccTypes.h"

NS_CC_BEGIN

// A scene that shows the change from the running scene to another one. When it starts, the
// incoming scene enters before the outgoing one begins to leave; when it ends, the director
// runs the incoming scene, the outgoing one exits (cleaned up unless it was kept by a push)
// and the incoming one hears that its entering transition finished.
class CCTransitionScene : public CCScene {
 public:
  CCTransitionScene() = default;
  ~CCTransitionScene() override;

  static CCTransitionScene *create(float duration, CCScene *scene);
  virtual bool initWithDuration(float duration, CCScene *scene);

  bool isTransition() const override { return true; }
  CCScene *getInScene() override { return m_pInScene; }
  CCScene *getOutScene() { return m_pOutScene; }
  float getDuration() const { return m_fDuration; }

  void draw() override;
  void onEnter() override;
  void onExit() override;
  void cleanup() override;

  // Called at the end of the transition's own actions.
  void finish();
  void hideOutShowIn();

 protected:
  virtual void sceneOrder() { m_bIsInSceneOnTop = true; }
  void setNewScene(float dt);

  CCScene *m_pInScene = nullptr;
  CCScene *m_pOutScene = nullptr;
  float m_fDuration = 0;
  bool m_bIsInSceneOnTop = true;
  bool m_bIsSendCleanupToScene = false;
};

// The incoming scene slides in from one side over the outgoing one.
class CCTransitionMoveInL : public CCTransitionScene {
 public:
  static CCTransitionMoveInL *create(float duration, CCScene *scene);
  void onEnter() override;

 protected:
  // Where the incoming scene starts.
  virtual CCPoint startPosition();
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
 public:
  static CCTransitionMoveInR *create(float duration, CCScene *scene);

 protected:
  CCPoint startPosition() override;
};

// From the top.
class CCTransitionMoveInT : public CCTransitionMoveInL {
 public:
  static CCTransitionMoveInT *create(float duration, CCScene *scene);

 protected:
  CCPoint startPosition() override;
};

// From the bottom.
class CCTransitionMoveInB : public CCTransitionMoveInL {
 public:
  static CCTransitionMoveInB *create(float duration, CCScene *scene);

 protected:
  CCPoint startPosition() override;
};

// The outgoing scene fades out to a colour (black by default), the incoming one fades in.
class CCTransitionFade : public CCTransitionScene {
 public:
  static CCTransitionFade *create(float duration, CCScene *scene);
  static CCTransitionFade *create(float duration, CCScene *scene, const ccColor3B &color);
  bool initWithDuration(float duration, CCScene *scene) override;
  bool initWithDuration(float duration, CCScene *scene, const ccColor3B &color);
  void onEnter() override;
  void onExit() override;

 protected:
  ccColor4B m_tColor = {0, 0, 0, 0};
};

NS_CC_END
