/*
 * Checks the ground the other classes stand on: reference counts, autorelease pools, arrays that
 * retain their members, and the geometry and colour helpers. Probe adds to a counter owned by the
 * test when it is destroyed, so the tests can tell the exact moment an object dies. The pools are
 * drained by hand with pop(), as no director runs frames here. The later tests are plain
 * arithmetic on values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/cocos/cocos2d.h"

USING_NS_CC;

namespace {

// Counts its own destruction.
class Probe : public CCObject {
 public:
  explicit Probe(int *deaths, CCObject *toAutorelease = nullptr) : m_deaths(deaths), m_next(toAutorelease) {}
  // The second object joins the pool while the pool is being drained, if this destructor runs from
  // a drain.
  ~Probe() override {
    ++*m_deaths;
    if (m_next) m_next->autorelease();
  }

 private:
  int *m_deaths;
  CCObject *m_next;
};

// Autorelease leaves the count at 1 and owes one release. The retain lifts kept to 2, so the drain
// brings it back to 1, while dropped goes from 1 to 0 and dies.
TEST(CCObjectTest, AutoreleasePoolReleasesOnceAfterTheFrame) {
  int deaths = 0;
  auto *kept = new Probe(&deaths);
  kept->autorelease();
  kept->retain();
  auto *dropped = new Probe(&deaths);
  dropped->autorelease();
  EXPECT_EQ(deaths, 0);
  CCPoolManager::sharedPoolManager()->pop();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(kept->retainCount(), 1u);
  kept->release();
  EXPECT_EQ(deaths, 2);
}

// The inner object enters the pool only when outer dies in the drain. A drain that walked just the
// entries it began with would leave inner alive and the count at 1.
TEST(CCObjectTest, ObjectsAutoreleasedWhileDrainingGoInTheSameDrain) {
  int deaths = 0;
  auto *inner = new Probe(&deaths);
  auto *outer = new Probe(&deaths, inner);
  outer->autorelease();
  CCPoolManager::sharedPoolManager()->pop();
  EXPECT_EQ(deaths, 2);
}

// An object belongs to the pool on top when it is autoreleased. The first pop therefore frees the
// second object alone, and outer waits in the pool beneath.
TEST(CCObjectTest, PushedPoolCatchesObjectsUntilPopped) {
  int deaths = 0;
  auto *outer = new Probe(&deaths);
  outer->autorelease();
  CCPoolManager::sharedPoolManager()->push();
  (new Probe(&deaths))->autorelease();
  CCPoolManager::sharedPoolManager()->pop();
  EXPECT_EQ(deaths, 1);
  CCPoolManager::sharedPoolManager()->pop();
  EXPECT_EQ(deaths, 2);
}

TEST(CCArrayTest, RetainsMembersAndIteratesInOrder) {
  int deaths = 0;
  CCArray *array = CCArray::create();
  // The array itself is autoreleased; this reference is given back at the end, and the last pop
  // settles the pending release.
  array->retain();
  auto *a = new Probe(&deaths);
  auto *b = new Probe(&deaths);
  array->addObject(a);
  array->addObject(b);
  array->insertObject(b, 0);  // twice: b, a, b
  // The array now holds the last references: one to a and two to b, one for each place.
  a->release();
  b->release();
  EXPECT_EQ(deaths, 0);
  std::vector<CCObject *> seen;
  CCObject *o = nullptr;
  CCARRAY_FOREACH(array, o) { seen.push_back(o); }
  EXPECT_EQ(seen, (std::vector<CCObject *>{b, a, b}));
  // Takes out the first match only: b, a, b becomes a, b, so a moves to index 0.
  array->removeObject(b);
  EXPECT_EQ(array->count(), 2u);
  EXPECT_EQ(array->indexOfObject(a), 0u);
  array->removeAllObjects();
  EXPECT_EQ(deaths, 2);
  CCArray *none = nullptr;
  int visits = 0;
  // A null array is allowed and gives no rounds.
  CCARRAY_FOREACH(none, o) { ++visits; }
  EXPECT_EQ(visits, 0);
  array->release();
  CCPoolManager::sharedPoolManager()->pop();
}

struct TransformCase {
  const char *name;
  CCAffineTransform t;
  CCPoint in;
  CCPoint out;
};

// Concat applies its first transform first: 1 * 2 + 5 = 7. In the inverse row the forward mapping
// is x * 2 + 4 and y * 4 + 8, which takes (1, 1) to (6, 12), so the inverse must lead back.
TEST(CCGeometryTest, AffineTransformsMapPoints) {
  const CCAffineTransform id = CCAffineTransformIdentity;
  const TransformCase cases[] = {
      {"identity", id, ccp(3, 4), ccp(3, 4)},
      {"translate", CCAffineTransformTranslate(id, 10, -2), ccp(3, 4), ccp(13, 2)},
      {"scale", CCAffineTransformScale(id, 2, 3), ccp(3, 4), ccp(6, 12)},
      {"rotate quarter", CCAffineTransformRotate(id, 1.5707963f), ccp(1, 0), ccp(0, 1)},
      {"scale then translate", CCAffineTransformConcat(CCAffineTransformScale(id, 2, 2),
                                                       CCAffineTransformTranslate(id, 5, 5)),
       ccp(1, 1), ccp(7, 7)},
      {"inverse", CCAffineTransformInvert(CCAffineTransformScale(CCAffineTransformTranslate(id, 4, 8), 2, 4)),
       ccp(6, 12), ccp(1, 1)},
  };
  for (const TransformCase &c : cases) {
    CCPoint p = CCPointApplyAffineTransform(c.in, c.t);
    EXPECT_NEAR(p.x, c.out.x, 1e-4) << c.name;
    EXPECT_NEAR(p.y, c.out.y, 1e-4) << c.name;
  }
  // A quarter turn takes (x, y) to (-y, x), so the 10 by 20 rectangle spans x from -20 to 0 and y
  // from 0 to 10. The angle is rounded, hence the tolerance.
  CCRect r = CCRectApplyAffineTransform(CCRectMake(0, 0, 10, 20), CCAffineTransformRotate(id, 1.5707963f));
  EXPECT_NEAR(r.origin.x, -20, 1e-3);
  EXPECT_NEAR(r.size.width, 20, 1e-3);
  EXPECT_NEAR(r.size.height, 10, 1e-3);
  // The far edges belong to the rectangle, so rectangles that share just a corner point intersect.
  EXPECT_TRUE(CCRectMake(0, 0, 10, 10).containsPoint(ccp(10, 10)));
  EXPECT_FALSE(CCRectMake(0, 0, 10, 10).containsPoint(ccp(10.5f, 10)));
  EXPECT_TRUE(CCRectMake(0, 0, 10, 10).intersectsRect(CCRectMake(10, 10, 5, 5)));
}

TEST(CCGeometryTest, ColourHelpers) {
  ccColor3B c = ccc3(1, 2, 3);
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.b, 3);
  // Each byte is divided by 255, so 51 becomes 0.2.
  ccColor4F f = ccc4FFromccc4B(ccc4(255, 0, 51, 255));
  EXPECT_FLOAT_EQ(f.r, 1.0f);
  EXPECT_FLOAT_EQ(f.b, 0.2f);
  EXPECT_TRUE(ccc3BEqual(ccWHITE, ccc3(255, 255, 255)));
  CCSize s = CCSizeMake(4, 3);
  EXPECT_EQ(s.width, 4.0f);
}

}  // namespace
