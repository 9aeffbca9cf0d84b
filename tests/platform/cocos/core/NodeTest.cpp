/*
 * Checks the node tree: drawing order, life-cycle calls, the release of actions and selectors on
 * removal, and the change between node and world coordinates. LoggingNode writes its calls into a
 * log owned by the fixture, so the order across several nodes can be compared as one list. Some
 * tests call the scene's enter and exit methods themselves, and those that need a ticking
 * scheduler run the scene through the headless director. The lifetime tests hold a reference of
 * their own and drain the autorelease pool before they look at the count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"

USING_NS_CC;

namespace {

// Writes its life-cycle calls into a shared log.
class LoggingNode : public CCNode {
 public:
  // The log is borrowed and must outlive the node's last logged call.
  static LoggingNode *create(std::vector<std::string> *log, const char *name) {
    auto *n = new LoggingNode();
    n->m_log = log;
    n->m_name = name;
    n->autorelease();
    return n;
  }
  // The base call passes the event to the children, so they are logged before their parent.
  void onEnter() override {
    CCNode::onEnter();
    m_log->push_back(m_name + ".onEnter");
  }
  void onEnterTransitionDidFinish() override {
    CCNode::onEnterTransitionDidFinish();
    m_log->push_back(m_name + ".onEnterTransitionDidFinish");
  }
  // Here the entry is made before the base call, so a parent is logged ahead of its children.
  void onExitTransitionDidStart() override {
    m_log->push_back(m_name + ".onExitTransitionDidStart");
    CCNode::onExitTransitionDidStart();
  }
  void onExit() override {
    m_log->push_back(m_name + ".onExit");
    CCNode::onExit();
  }
  void draw() override { m_log->push_back(m_name + ".draw"); }
  void tick(float) { m_log->push_back(m_name + ".tick"); }

 private:
  std::vector<std::string> *m_log = nullptr;
  std::string m_name;
};

class NodeTest : public ::testing::Test {
 protected:
  CCHeadlessDirector headless{1024, 768};
  std::vector<std::string> log;
};

// The node draws itself between its negative children and the rest: b at -1, root, then those at
// 1. Equal z values keep the order of arrival.
TEST_F(NodeTest, ChildrenDrawInZOrderThenArrivalOrder) {
  CCNode *root = LoggingNode::create(&log, "root");
  root->addChild(LoggingNode::create(&log, "a"), 1);
  root->addChild(LoggingNode::create(&log, "b"), -1);
  root->addChild(LoggingNode::create(&log, "c"), 1);
  CCNode *d = LoggingNode::create(&log, "d");
  root->addChild(d, 0, 42);
  EXPECT_EQ(root->getChildByTag(42), d);
  EXPECT_EQ(root->getChildByTag(7), nullptr);
  // Giving d the z value of a and c also makes it the latest arrival among them, so it is drawn
  // last.
  root->reorderChild(d, 1);  // now after a and c
  root->visit();
  EXPECT_EQ(log, (std::vector<std::string>{"b.draw", "root.draw", "a.draw", "c.draw", "d.draw"}));
  log.clear();
  // An invisible node is left out of the visit, and its siblings keep their order.
  d->setVisible(false);
  root->visit();
  EXPECT_EQ(log, (std::vector<std::string>{"b.draw", "root.draw", "a.draw", "c.draw"}));
}

TEST_F(NodeTest, EnteringAndLeavingTheStageReachChildrenAndToleratesARepeatedExit) {
  CCScene *scene = CCScene::create();
  CCNode *parent = LoggingNode::create(&log, "p");
  parent->addChild(LoggingNode::create(&log, "c"));
  scene->addChild(parent);
  scene->onEnter();
  scene->onEnterTransitionDidFinish();
  // Both events go up from the child to the parent, and the second starts after the first has
  // reached the whole tree.
  EXPECT_EQ(log, (std::vector<std::string>{"c.onEnter", "p.onEnter", "c.onEnterTransitionDidFinish",
                                           "p.onEnterTransitionDidFinish"}));
  EXPECT_TRUE(parent->isRunning());
  log.clear();
  // A child added to a running parent enters at once.
  parent->addChild(LoggingNode::create(&log, "late"));
  EXPECT_EQ(log, (std::vector<std::string>{"late.onEnter", "late.onEnterTransitionDidFinish"}));
  log.clear();
  scene->onExitTransitionDidStart();
  scene->onExit();
  // A scene may be told to leave twice, and the call must do no damage the second time.
  scene->onExit();
  EXPECT_FALSE(parent->isRunning());
  EXPECT_EQ(log.front(), "p.onExitTransitionDidStart");
  // Two entries, because the override logs before the base call and the repeated exit still
  // reaches the children.
  EXPECT_EQ(std::count(log.begin(), log.end(), "p.onExit"), 2);
}

TEST_F(NodeTest, RemovingWithCleanupStopsActionsAndSelectors) {
  CCScene *scene = CCScene::create();
  headless.director()->runWithScene(scene);
  headless.step();
  auto *node = LoggingNode::create(&log, "n");
  // Keeps the node alive after the scene lets go, so that it can still be questioned.
  node->retain();
  scene->addChild(node);
  // An interval of 0 means every frame.
  node->schedule(schedule_selector(LoggingNode::tick), 0.0f);
  node->runAction(CCActionInterval::create(5.0f));
  EXPECT_EQ(node->numberOfRunningActions(), 1u);
  EXPECT_TRUE(node->isScheduled(schedule_selector(LoggingNode::tick)));
  log.clear();
  // The cleanup flag is what stops the action and the selector; both hold on to the node while
  // they are active.
  node->removeFromParentAndCleanup(true);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  EXPECT_FALSE(node->isScheduled(schedule_selector(LoggingNode::tick)));
  EXPECT_EQ(node->getParent(), nullptr);
  // create() left a release pending in the pool, which would otherwise still count as a reference.
  CCPoolManager::sharedPoolManager()->pop();
  // Only the test's own reference is left: the scheduler and the action manager let go.
  EXPECT_EQ(node->retainCount(), 1u);
  node->release();
}

// Each node has two actions but is one target. Releasing a target once per action would take the
// count too low, and forgetting it would leave the count above 1.
TEST_F(NodeTest, RemovingEveryActionLetsGoOfEveryTargetOnce) {
  CCScene *scene = CCScene::create();
  headless.director()->runWithScene(scene);
  headless.step();
  CCNode *nodes[3];
  for (CCNode *&n : nodes) {
    n = CCNode::create();
    n->retain();
    scene->addChild(n);
    n->runAction(CCActionInterval::create(5.0f));
    n->runAction(CCActionInterval::create(3.0f));
  }
  // The actions have been ticked once, so they are removed while under way.
  headless.step();
  CCDirector::sharedDirector()->getActionManager()->removeAllActions();
  for (CCNode *n : nodes) {
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->removeFromParentAndCleanup(true);
  }
  CCPoolManager::sharedPoolManager()->pop();
  for (CCNode *n : nodes) {
    EXPECT_EQ(n->retainCount(), 1u);
    n->release();
  }
}

struct SpaceCase {
  const char *name;
  CCPoint position;
  float scale;
  CCPoint anchor;
  bool ignoreAnchor;
  CCPoint world;
  CCPoint local;
};

// World is position + (local - anchor offset) * scale. For the plain scaled row x is 100 + 10 * 2
// = 120. A centred anchor on a 40 by 20 node has the offset (20, 10), and that point stays on the
// position at both scales. When the anchor is ignored, the lower left corner sits on the position
// instead.
TEST_F(NodeTest, ConvertsBetweenWorldAndNodeSpace) {
  const SpaceCase cases[] = {
      {"plain", ccp(100, 50), 1.0f, ccp(0, 0), false, ccp(110, 60), ccp(10, 10)},
      {"scaled", ccp(100, 50), 2.0f, ccp(0, 0), false, ccp(120, 70), ccp(10, 10)},
      {"centred anchor", ccp(100, 50), 1.0f, ccp(0.5f, 0.5f), false, ccp(100, 50), ccp(20, 10)},
      {"centred, scaled", ccp(100, 50), 2.0f, ccp(0.5f, 0.5f), false, ccp(100, 50), ccp(20, 10)},
      {"anchor ignored", ccp(100, 50), 1.0f, ccp(0.5f, 0.5f), true, ccp(100, 50), ccp(0, 0)},
  };
  for (const SpaceCase &c : cases) {
    CCNode *parent = CCNode::create();
    // With the parent at the origin and unscaled, its space is the world's, so just the node's own
    // transform counts.
    parent->setPosition(ccp(0, 0));
    CCNode *node = CCNode::create();
    node->setContentSize(CCSizeMake(40, 20));
    node->setAnchorPoint(c.anchor);
    node->ignoreAnchorPointForPosition(c.ignoreAnchor);
    node->setPosition(c.position);
    node->setScale(c.scale);
    parent->addChild(node);
    CCPoint local = node->convertToNodeSpace(c.world);
    EXPECT_NEAR(local.x, c.local.x, 1e-3) << c.name;
    EXPECT_NEAR(local.y, c.local.y, 1e-3) << c.name;
    // The way back must return the starting point, which checks the transform and its inverse
    // against each other.
    CCPoint back = node->convertToWorldSpace(c.local);
    EXPECT_NEAR(back.x, c.world.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, c.world.y, 1e-3) << c.name;
  }
  CCNode *box = CCNode::create();
  box->setContentSize(CCSizeMake(40, 20));
  box->setAnchorPoint(ccp(0.5f, 0.5f));
  box->setPosition(ccp(100, 100));
  box->setScale(2.0f);
  // The box is in the parent's space: 40 * 2 = 80 wide and 20 * 2 = 40 high around (100, 100), so
  // it starts at (100 - 40, 100 - 20) = (60, 80).
  CCRect bb = box->boundingBox();
  EXPECT_NEAR(bb.origin.x, 60, 1e-3);
  EXPECT_NEAR(bb.origin.y, 80, 1e-3);
  EXPECT_NEAR(bb.size.width, 80, 1e-3);
  EXPECT_NEAR(bb.size.height, 40, 1e-3);
}

TEST_F(NodeTest, SceneAndLayerFillTheWindow) {
  CCScene *scene = CCScene::create();
  CCLayer *layer = CCLayer::create();
  // Both take their size from the director of the fixture, which must exist before they are
  // created.
  EXPECT_EQ(scene->getContentSize(), CCSizeMake(1024, 768));
  EXPECT_EQ(layer->getContentSize(), CCSizeMake(1024, 768));
  EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
  scene->addChild(layer);
  // A plain scene goes by the name of the layer in it, while ccClassName gives the class of the
  // object itself.
  EXPECT_STREQ(scene->sceneClassName(), "CCLayer");
  EXPECT_EQ(ccClassName(scene), "CCScene");
}

}  // namespace
