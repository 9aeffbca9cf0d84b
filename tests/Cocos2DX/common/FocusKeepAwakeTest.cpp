/*
 * Exercises FocusMap with nodes that log the calls made on them, and KeepAwake with a clock and
 * hook replaced by globals. For the focus tests the order of letters in a log shows which node was
 * selected, unselected or activated.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cocos2DX/common/FocusMap.h"
#include "Cocos2DX/common/KeepAwake.h"

namespace {

struct Node {
  std::string log;
};
struct Ops {
  static void selected(Node *n) { n->log += "s"; }
  static void unselected(Node *n) { n->log += "u"; }
  static void activate(Node *n) { n->log += "a"; }
};
using Map = FocusMap<Node, Ops>;

TEST(FocusMap, FirstEntryIsFocusedAndHighlighted) {
  Map m;
  Node a, b;
  m.add(&a, {}, false);
  EXPECT_EQ(m.focused(), &a);
  m.add(&b, {}, false);
  EXPECT_EQ(m.focused(), &a);
  EXPECT_EQ(a.log, "s");
  EXPECT_EQ(b.log, "");
  // Adding a node that is already present, now with true, moves the focus to it.
  m.add(&b, {}, true);
  EXPECT_EQ(m.focused(), &b);
  EXPECT_EQ(b.log, "s");
}

TEST(FocusMap, DirectionsMoveAlongNeighbours) {
  Map m;
  Node a, b, c;
  m.add(&a, {nullptr, &b, nullptr, &c}, true);  // left, right, up, down
  m.add(&b, {&a, nullptr, nullptr, nullptr}, false);
  m.add(&c, {}, false);
  // The step codes do not follow the order of the neighbour list: 1 is down, 2 is left and 3 is
  // right.
  m.step(3);  // right
  EXPECT_EQ(m.focused(), &b);
  EXPECT_EQ(a.log, "su");
  m.step(3);  // b has no right neighbour
  EXPECT_EQ(m.focused(), &b);
  m.step(2);
  m.step(1);  // down from a
  EXPECT_EQ(m.focused(), &c);
  m.activate();
  EXPECT_EQ(c.log, "sa");
}

// The focus falls back to the first entry without a selected call, so its log stays empty.
TEST(FocusMap, RemovingTheFocusedEntryFocusesTheFirstSilently) {
  Map m;
  Node a, b;
  m.add(&a, {}, false);
  m.add(&b, {}, true);
  a.log.clear();
  m.remove(&b);
  EXPECT_EQ(m.focused(), &a);
  EXPECT_EQ(a.log, "");
  m.remove(&a);
  EXPECT_EQ(m.focused(), nullptr);
  m.remove(&a);  // absent: nothing
  m.step(1);
  m.activate();
}

TEST(FocusMap, SetFocusAndMoveToUnknownNode) {
  Map m;
  Node a, stranger;
  EXPECT_FALSE(m.setFocus(&a));
  m.add(&a, {}, false);
  EXPECT_TRUE(m.setFocus(&a));
  // One "s" from being added first and one from setFocus, which selects again even a node that
  // already has the focus.
  EXPECT_EQ(a.log, "ss");
  m.move(&a, &stranger);
  EXPECT_EQ(stranger.log, "s");
  EXPECT_EQ(m.focused(), nullptr);  // the stranger has no entry
}

int64_t gNow = 0;
int gNudges = 0;

class KeepAwakeTest : public ::testing::Test {
 protected:
  // The clock has to be in place before a KeepAwake is constructed, since its first stamp is taken
  // from it.
  void SetUp() override {
    gNow = 1000;
    gNudges = 0;
    KeepAwake::setClock([] { return gNow; });
    KeepAwake::setHook([] { ++gNudges; });
  }
  void TearDown() override {
    KeepAwake::setClock(nullptr);
    KeepAwake::setHook(nullptr);
  }
};

TEST_F(KeepAwakeTest, NudgesOnlyAfterMoreThanFiftySeconds) {
  KeepAwake k;
  EXPECT_EQ(k.stamp(), 1000);
  struct Step {
    int64_t now;
    int nudges;
  };
  // The gap must exceed 50: 1050 - 1000 is not enough, 1051 nudges and becomes the new stamp, 1101
  // is again only 50 later, and 1102 nudges. The second visit at 1102 does nothing.
  const Step steps[] = {{1000, 0}, {1050, 0}, {1051, 1}, {1101, 1}, {1102, 2}, {1102, 2}};
  for (const Step &s : steps) {
    gNow = s.now;
    k.visit();
    EXPECT_EQ(gNudges, s.nudges) << "at " << s.now;
  }
  EXPECT_EQ(k.stamp(), 1102);
}

TEST_F(KeepAwakeTest, DefaultHookIsHarmlessWithoutADisplay) {
  KeepAwake::setHook(nullptr);
  gNow = 5000;
  KeepAwake k;
  // 51 after the stamp of 5000, so this visit is due.
  gNow = 5051;
  EXPECT_TRUE(k.visit());  // resets the X screen saver when a display exists
}

}  // namespace
