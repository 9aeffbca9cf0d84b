/*
 * Runs cocos2d actions on a node in a headless stage and compares the node's state with values
 * worked out by hand. The first test is a table: each case makes an action, prepares a node, runs
 * it for a given time and reduces the node to a single number. The others follow callbacks,
 * endless repeats, tags and a long blinking sequence over time. The stage advances in steps of
 * visualtest::kStep, eight to the second, so the chosen times fall exactly on a frame and binary
 * fractions add up without rounding.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VisualStage.h"

USING_NS_CC;
using visualtest::Stage;

namespace {

// Receives the callbacks of call actions. It lives on the stack, so it must be declared before the
// stage, whose actions still refer to it.
struct Counter : public CCObject {
  int calls = 0;
  CCNode *lastNode = nullptr;
  void hit() { ++calls; }
  void hitNode(CCNode *n) {
    ++calls;
    lastNode = n;
  }
};

struct Probe {
  float seconds;
  float value;
};

}  // namespace

TEST(Actions, ValuesAlongTheWayAndAtTheEnd) {
  struct Case {
    const char *what;
    // A factory and not a finished action, because each probe needs a fresh one: a running action
    // keeps its target and elapsed time.
    std::function<CCAction *()> make;
    std::function<void(CCNodeRGBA *)> prepare;
    // Packs what the case checks into one float. For positions this is x + 1000 * y, so (50, 25)
    // reads as 25050 and an error in either axis shows.
    std::function<float(CCNodeRGBA *)> probe;
    // Times count from the start of the action, not from the previous probe. A time past the end
    // checks that the final value holds, as with "move to" at 2 s.
    std::vector<Probe> probes;
  } cases[] = {
      {"move to", [] { return CCMoveTo::create(1, CCPoint(100, 50)); }, [](CCNodeRGBA *) {},
       [](CCNodeRGBA *n) { return n->getPositionX() + 1000 * n->getPositionY(); },
       {{0, 0}, {0.5f, 50 + 25000}, {1, 100 + 50000}, {2, 100 + 50000}}},
      {"move by", [] { return CCMoveBy::create(1, CCPoint(10, -10)); },
       [](CCNodeRGBA *n) { n->setPosition(CCPoint(5, 5)); },
       [](CCNodeRGBA *n) { return n->getPositionX() + 1000 * n->getPositionY(); },
       {{0.5f, 10 + 0}, {1, 15 - 5000}}},
      {"scale to", [] { return CCScaleTo::create(1, 2); }, [](CCNodeRGBA *) {},
       [](CCNodeRGBA *n) { return n->getScale(); }, {{0, 1}, {0.5f, 1.5f}, {1, 2}, {3, 2}}},
      {"scale by", [] { return CCScaleBy::create(1, 3); }, [](CCNodeRGBA *n) { n->setScale(2); },
       [](CCNodeRGBA *n) { return n->getScale(); }, {{1, 6}}},
      {"fade in", [] { return CCFadeIn::create(1); }, [](CCNodeRGBA *n) { n->setOpacity(0); },
       [](CCNodeRGBA *n) { return float(n->getOpacity()); }, {{0, 0}, {0.5f, 127}, {1, 255}}},
      {"fade out", [] { return CCFadeOut::create(1); }, [](CCNodeRGBA *) {},
       [](CCNodeRGBA *n) { return float(n->getOpacity()); }, {{0, 255}, {0.5f, 127}, {1, 0}}},
      {"fade to", [] { return CCFadeTo::create(1, 55); }, [](CCNodeRGBA *) {},
       [](CCNodeRGBA *n) { return float(n->getOpacity()); }, {{0.5f, 155}, {1, 55}}},
      {"tint to", [] { return CCTintTo::create(1, 0, 100, 255); }, [](CCNodeRGBA *) {},
       [](CCNodeRGBA *n) { return float(n->getColor().r) + 1000 * n->getColor().g; },
       {{1, 0 + 100000}}},
      {"sequence of moves",
       [] {
         return CCSequence::create(CCMoveBy::create(0.5f, CCPoint(10, 0)),
                                   CCMoveBy::create(0.5f, CCPoint(0, 10)), nullptr);
       },
       [](CCNodeRGBA *) {}, [](CCNodeRGBA *n) { return n->getPositionX() + 1000 * n->getPositionY(); },
       {{0.25f, 5}, {0.5f, 10}, {0.75f, 10 + 5000}, {1, 10 + 10000}}},
      {"spawn", [] { return CCSpawn::create(CCScaleTo::create(1, 3), CCFadeOut::create(0.5f), nullptr); },
       [](CCNodeRGBA *) {}, [](CCNodeRGBA *n) { return n->getScale() * 1000 + n->getOpacity(); },
       {{0.5f, 2000}, {1, 3000}}},
      {"repeat of fades",
       [] { return CCRepeat::create(CCSequence::create(CCFadeIn::create(0.5f), CCFadeOut::create(0.5f), nullptr), 3); },
       [](CCNodeRGBA *n) { n->setOpacity(0); }, [](CCNodeRGBA *n) { return float(n->getOpacity()); },
       {{0.5f, 255}, {1, 0}, {1.5f, 255}, {2.25f, 127}, {3, 0}, {4, 0}}},
      {"delay then hide",
       [] { return CCSequence::create(CCDelayTime::create(0.5f), CCHide::create(), nullptr); },
       [](CCNodeRGBA *) {}, [](CCNodeRGBA *n) { return float(n->isVisible()); },
       {{0.375f, 1}, {0.5f, 0}}},
      {"ease out reaches the end", [] { return CCEaseOut::create(CCMoveTo::create(1, CCPoint(8, 0)), 2); },
       [](CCNodeRGBA *) {}, [](CCNodeRGBA *n) { return n->getPositionX(); }, {{1, 8}}},
  };
  for (const auto &c : cases) {
    float done = 0;
    for (const auto &p : c.probes) {
      // A new stage and node for each probe, so nothing carries over from the one before.
      Stage stage;
      CCNodeRGBA *node = CCNodeRGBA::create();
      stage.scene->addChild(node);
      c.prepare(node);
      node->runAction(c.make());
      stage.runFor(p.seconds);
      // The tolerance of just over 1 allows for opacity being a whole number: half of 255 is
      // 127.5, which a byte can't hold.
      EXPECT_NEAR(c.probe(node), p.value, 1.01f) << c.what << " at " << p.seconds << " s";
      done = p.seconds;
    }
    (void)done;
  }
}

TEST(Actions, CallbacksRunOnceAtTheirPlace) {
  Counter counter;  // outlives the actions that hold it
  Stage stage;
  CCNode *node = CCNode::create();
  stage.scene->addChild(node);
  node->runAction(CCSequence::create(CCDelayTime::create(0.5f),
                                     CCCallFuncN::create(&counter, callfuncN_selector(Counter::hitNode)),
                                     CCDelayTime::create(0.5f), nullptr));
  // Three steps of 0.125 s, one short of the 0.5 s delay. The next step reaches the callback.
  stage.runFor(0.375f);
  EXPECT_EQ(counter.calls, 0);
  stage.headless.stepFrames(1, visualtest::kStep);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(counter.lastNode, node);
  // A full second, more than the 0.5 s delay still to run, so the sequence ends and must be
  // removed without calling back again.
  stage.headless.stepFrames(8, visualtest::kStep);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST(Actions, RepeatForeverKeepsGoingAndTagsFindStopAndClear) {
  Counter counter;  // outlives the actions that hold it
  Stage stage;
  CCNode *node = CCNode::create();
  stage.scene->addChild(node);
  CCAction *forever = CCRepeatForever::create(CCSequence::create(
      CCMoveBy::create(0.5f, CCPoint(1, 0)), CCCallFunc::create(&counter, callfunc_selector(Counter::hit)),
      nullptr));
  forever->setTag(7);
  node->runAction(forever);
  CCAction *zoom = CCScaleTo::create(10, 2);
  zoom->setTag(kZoomActionTag);
  node->runAction(zoom);
  stage.runFor(2.0f);
  // One round lasts 0.5 s, because the callback takes no time. Two seconds hold 4 rounds, each
  // moving the node by 1.
  EXPECT_EQ(counter.calls, 4);
  EXPECT_NEAR(node->getPositionX(), 4, 0.01);
  EXPECT_EQ(node->getActionByTag(7), forever);
  EXPECT_EQ(node->getActionByTag(kZoomActionTag), zoom);
  // Stopping drops the manager's reference, so zoom must not be used after this.
  node->stopActionByTag(kZoomActionTag);
  EXPECT_EQ(node->getActionByTag(kZoomActionTag), nullptr);
  EXPECT_EQ(node->numberOfRunningActions(), 1u);
  node->stopAllActions();
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  // A stopped endless action would show up here as two more calls.
  stage.runFor(1.0f);
  EXPECT_EQ(counter.calls, 4);
}

TEST(Actions, BlinkingLabelRepeatsFiftyTimesThenStaysAsTheLastFadeLeftIt) {
  Stage stage;
  CCNodeRGBA *node = CCNodeRGBA::create();
  stage.scene->addChild(node);
  node->setOpacity(0);
  node->runAction(CCRepeat::create(
      CCSequence::create(CCFadeIn::create(1), CCFadeOut::create(1), CCDelayTime::create(0.25f), nullptr), 50));
  // One round is 1 + 1 + 0.25 = 2.25 s, so the second fade-in begins at 2.25 s.
  stage.runFor(1.0f);
  EXPECT_EQ(node->getOpacity(), 255);
  stage.headless.stepFrames(8, visualtest::kStep);  // 2.0 s
  EXPECT_EQ(node->getOpacity(), 0);
  stage.headless.stepFrames(6, visualtest::kStep);  // 2.75 s: half-way into the second fade-in
  EXPECT_NEAR(node->getOpacity(), 127, 1);
  // All 50 rounds take 112.5 s. Advancing by that much from 2.75 s passes the end for certain, and
  // the last fade-out leaves the opacity at 0.
  stage.headless.advance(50 * 2.25f, visualtest::kStep);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  EXPECT_EQ(node->getOpacity(), 0);
}
