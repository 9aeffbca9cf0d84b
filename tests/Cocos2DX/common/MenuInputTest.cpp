/*
 * Checks the rules that turn raw keyboard, pad and mouse input into menu operations. A key goes
 * through keyToAction in one call, which asks a callback for each player's mapping. A pad takes
 * more steps: padButtons and padDirections turn its state into a mask of kInput bits, newlyPressed
 * drops what was already held, and actionsToOp picks one operation. Message 257 lets an operation
 * through and 256 does not. Most tests use the fixed maps below; the last one runs the same rules
 * on the mappings of ControlsMapping.
 */
#include "Cocos2DX/common/MenuInput.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

using namespace menuinput;

namespace {

using Map = std::map<int, int>;

// The fixed menu mappings of both players.
const Map kP1Keys = {{kInputUp, 38},    {kInputDown, 40},  {kInputLeft, 37},  {kInputRight, 39},
                     {kInputA, 162},    {kInputB, 160},    {kInputC, 164},    {kInputD, 0},
                     {kInputStart, 13}, {kInputCoin, -1},  {kInputPause, 27}, {kInputHd, 80},
                     {kInputLB, 33},    {kInputRB, 34}};
// D, coin, pause, HD, LB and RB have the same values as for player 1; the directions, A, B, C and
// start differ, which lets the cases tell the players apart.
const Map kP2Keys = {{kInputUp, 69},    {kInputDown, 68},  {kInputLeft, 83},  {kInputRight, 70},
                     {kInputA, 66},     {kInputB, 78},     {kInputC, 86},     {kInputD, 0},
                     {kInputStart, 77}, {kInputCoin, -1},  {kInputPause, 27}, {kInputHd, 80},
                     {kInputLB, 33},    {kInputRB, 34}};
// Values from 0 up are indexes into the pad's button array, and 7 serves both start and pause.
// Negative values match no button; the directions are read from hats and axes by padDirections
// instead.
const Map kP1Pad = {{kInputUp, -10}, {kInputDown, -20}, {kInputLeft, -30}, {kInputRight, -40},
                    {kInputA, 0},    {kInputB, 1},      {kInputC, 2},      {kInputD, 3},
                    {kInputStart, 7}, {kInputCoin, -1}, {kInputPause, 7},  {kInputHd, -1},
                    {kInputLB, 4},   {kInputRB, 5}};

// player is the expected index, 0 or 1, and -1 when the result belongs to no player. With
// emptyMaps set, the callback returns maps without entries, so only rules that need no mapping can
// answer.
struct KeyCase {
  const char *what;
  int key;
  int message;
  int players;
  bool emptyMaps;
  MenuOp op;
  int player;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of KeyCase.
// Without it a failing case is printed as raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.what; }

class KeyToAction : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyToAction, GivesTheOperationAndPlayer) {
  const KeyCase &c = GetParam();
  std::vector<int> asked;
  // An index other than 0 gets player 2's map, so a wrong request for a third player does not stop
  // the test here; it is recorded in asked and reported by the loop below.
  const KeyResult r = keyToAction(c.key, c.message, c.players, [&](int i) {
    asked.push_back(i);
    return c.emptyMaps ? Map{} : (i == 0 ? kP1Keys : kP2Keys);
  });
  EXPECT_EQ(r.op, c.op) << c.what;
  EXPECT_EQ(r.player, c.player) << c.what;
  for (int i : asked) EXPECT_LT(i, 2) << c.what << ": a third player's map was read";
}

// The player count is limited to 1 or 2: a stored 5 acts as 2, so key 68 is player 2's down, while
// -3 acts as 1 and key 69 finds nothing. Enter (13) is mapped to start in player 1's map, yet
// gives Validate with player -1, with or without a map.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyToAction,
    ::testing::Values(
        KeyCase{"pressing a mapped key does nothing", 38, 256, 1, false, MenuOp::None, -1},
        KeyCase{"releasing up", 38, 257, 1, false, MenuOp::Up, 0},
        KeyCase{"releasing down", 40, 257, 1, false, MenuOp::Down, 0},
        KeyCase{"releasing left", 37, 257, 1, false, MenuOp::Left, 0},
        KeyCase{"releasing right", 39, 257, 1, false, MenuOp::Right, 0},
        KeyCase{"left Ctrl is A", 162, 257, 1, false, MenuOp::Validate, 0},
        KeyCase{"left Alt is C", 164, 257, 1, false, MenuOp::Validate, 0},
        KeyCase{"Enter with an empty map confirms", 13, 257, 1, true, MenuOp::Validate, -1},
        KeyCase{"Enter confirms without a player", 13, 257, 2, false, MenuOp::Validate, -1},
        KeyCase{"pressing Enter does nothing", 13, 256, 1, true, MenuOp::None, -1},
        KeyCase{"B means nothing on the keyboard", 160, 257, 1, false, MenuOp::None, -1},
        KeyCase{"Escape goes through the keypad, not here", 27, 257, 1, false, MenuOp::None, -1},
        KeyCase{"page up is not LB here", 33, 257, 2, false, MenuOp::None, -1},
        KeyCase{"player 2's up with one player", 69, 257, 1, false, MenuOp::None, -1},
        KeyCase{"player 2's up with two players", 69, 257, 2, false, MenuOp::Up, 1},
        KeyCase{"player 2's right", 70, 257, 2, false, MenuOp::Right, 1},
        KeyCase{"player 2's B key is A", 66, 257, 2, false, MenuOp::Validate, 1},
        KeyCase{"player 2's V key is C", 86, 257, 2, false, MenuOp::Validate, 1},
        KeyCase{"a stored 5 players counts as 2", 68, 257, 5, false, MenuOp::Down, 1},
        KeyCase{"a stored 0 players counts as 1", 38, 257, 0, false, MenuOp::Up, 0},
        KeyCase{"a stored -3 players counts as 1", 69, 257, -3, false, MenuOp::None, -1},
        KeyCase{"an unmapped key", 81, 257, 2, false, MenuOp::None, -1}));

// An empty vector stands for a pad without that kind of control, and expected is the OR of the
// direction bits, 0 for none.
struct PadCase {
  const char *what;
  std::vector<int> hats;
  std::vector<int> axes;
  int expected;
};

void PrintTo(const PadCase &c, std::ostream *os) { *os << c.what; }

class PadDirections : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadDirections, ReadsHatsAndTheFirstTwoAxes) {
  const PadCase &c = GetParam();
  PadState pad;
  // The pointers lead into the parameter's own vectors, which gtest keeps for the whole test.
  pad.hats = c.hats.data();
  pad.hatCount = static_cast<int>(c.hats.size());
  pad.axes = c.axes.data();
  pad.axisCount = static_cast<int>(c.axes.size());
  EXPECT_EQ(padDirections(pad), c.expected) << c.what;
}

// A hat counts only when its value is exactly 1, 2, 4 or 8; a diagonal such as 3 (1 | 2) gives
// nothing. An axis has to pass 10000 in either direction, so 10000 is still centred and 10001 is
// not. Positive values on axis 1 mean down. Results of all hats and both axes are joined, as in
// hat 1 with axis 20000 giving up and right.
INSTANTIATE_TEST_SUITE_P(
    Pads, PadDirections,
    ::testing::Values(PadCase{"centred", {0}, {0, 0}, 0}, PadCase{"hat up", {1}, {}, kInputUp},
                      PadCase{"hat right", {2}, {}, kInputRight}, PadCase{"hat down", {4}, {}, kInputDown},
                      PadCase{"hat left", {8}, {}, kInputLeft}, PadCase{"hat up-right", {3}, {}, 0},
                      PadCase{"hat down-right", {6}, {}, 0}, PadCase{"hat up-left", {9}, {}, 0},
                      PadCase{"hat down-left", {12}, {}, 0},
                      PadCase{"axis 0 at exactly 10000", {}, {10000, 0}, 0},
                      PadCase{"axis 0 at 10001", {}, {10001, 0}, kInputRight},
                      PadCase{"axis 0 at -10000", {}, {-10000, 0}, 0},
                      PadCase{"axis 0 at -10001", {}, {-10001, 0}, kInputLeft},
                      PadCase{"axis 1 at 10001", {}, {0, 10001}, kInputDown},
                      PadCase{"axis 1 at -32768", {}, {0, -32768}, kInputUp},
                      PadCase{"a third axis is ignored", {}, {0, 0, 32767}, 0},
                      PadCase{"a pad with one axis reads only it", {}, {-20000}, kInputLeft},
                      PadCase{"second hat counts too", {0, 4}, {}, kInputDown},
                      PadCase{"hat and axis together", {1}, {20000, 0}, kInputUp | kInputRight}));

// The first pad has live arrays but counts of 0, the second has counts but null arrays. Both must
// give 0, so the reader has to respect the count as well as the pointer.
TEST(PadDirections, ReadsNothingBeyondTheDeviceCounts) {
  const int hats[] = {1};
  const int axes[] = {20000, 20000};
  PadState pad;
  pad.hats = hats;
  pad.hatCount = 0;
  pad.axes = axes;
  pad.axisCount = 0;
  EXPECT_EQ(padDirections(pad), 0);
  PadState none;  // a pad whose open failed has no arrays at all
  none.hatCount = 1;
  none.axisCount = 2;
  EXPECT_EQ(padDirections(none), 0);
}

// Button 7 matches two map entries, so the mask holds both bits. actionsToOp looks at start before
// pause and returns a single operation, so one press does not act twice.
TEST(PadButtons, Button7IsStartAndPauseAndCallsStartOnly) {
  uint8_t buttons[8] = {};
  buttons[7] = 1;
  PadState pad;
  pad.buttons = buttons;
  pad.buttonCount = 8;
  const int actions = padButtons(pad, kP1Pad);
  EXPECT_EQ(actions, kInputStart | kInputPause);
  EXPECT_EQ(actionsToOp(actions, 257), MenuOp::Start);
}

// The array really has eight entries and button 7 is down, so only the count of 4 keeps start and
// pause out of the result.
TEST(PadButtons, OnlyButtonsThatExistAreRead) {
  uint8_t buttons[8] = {1, 0, 0, 0, 0, 0, 0, 1};
  PadState pad;
  pad.buttons = buttons;
  pad.buttonCount = 4;  // button 7 is past the device's count
  EXPECT_EQ(padButtons(pad, kP1Pad), kInputA);
  pad.buttonCount = 0;
  EXPECT_EQ(padButtons(pad, kP1Pad), 0);
}

// When B goes down while A is held, the mask is A | B and the previous mask is A, so newlyPressed
// leaves B and the result is Back. Passing the full mask to actionsToOp would find A first and
// confirm instead.
TEST(PadButtons, HoldingOneAndPressingASecondTriggersOnlyTheSecond) {
  uint8_t buttons[8] = {};
  PadState pad;
  pad.buttons = buttons;
  pad.buttonCount = 8;
  struct Step {
    int button;
    uint8_t state;
    MenuOp op;
  };
  // A held, then B pressed, B released, A released: only the presses act.
  const Step steps[] = {{0, 1, MenuOp::Validate}, {1, 1, MenuOp::Back}, {1, 0, MenuOp::None},
                        {0, 0, MenuOp::None},     {4, 1, MenuOp::LB},   {5, 1, MenuOp::RB}};
  int previous = 0;
  for (const Step &s : steps) {
    buttons[s.button] = s.state;
    const int actions = padButtons(pad, kP1Pad);
    const int pressed = newlyPressed(actions, previous);
    EXPECT_EQ(pressed ? actionsToOp(pressed, 257) : MenuOp::None, s.op) << "button " << s.button;
    // Keeps the full mask, not just the new presses. If only B were kept after the second step,
    // the A still held when B is released would look new and confirm again.
    previous = actions;
  }
}

// The callback is asked with player numbers from 1, while the owner returned counts from 0. In {2,
// 1, 0, 0, 1} player 1 has pad 1 and player 2 has pad 0, so pad 0 belongs to owner 1. With one
// player the ids are ignored.
TEST(PadOwner, FollowsTheJoystickIdsWithTwoPlayers) {
  struct Case {
    int players, p1, p2, index, owner;
  };
  const Case cases[] = {
      {1, 5, 6, 0, 0},   // one player: every pad drives player 0
      {1, -1, -1, 3, 0},
      {2, 1, 0, 0, 1},   // p2 owns pad 0
      {2, 1, 0, 1, 0},
      {2, 1, 0, 2, -1},  // nobody owns pad 2
      {2, -1, -1, 0, -1},
      {2, 0, 0, 0, 0},   // the first owner wins
      {7, 1, 0, 0, 1},   // a stored 7 counts as 2
  };
  for (const Case &c : cases) {
    const int owner = padOwner(c.index, c.players, [&](int n) { return n == 1 ? c.p1 : c.p2; });
    EXPECT_EQ(owner, c.owner) << c.players << " players, pad " << c.index;
  }
}

// The order is up, down, left, right, A, B, LB, RB, start, pause, and each combined case pairs a
// bit with a later one to fix that order. C gives no operation here, although keyToAction confirms
// with it.
TEST(ActionsToOp, FirstBitInOrderAndOnlyOnTrigger) {
  struct Case {
    int actions, message;
    MenuOp op;
  };
  const Case cases[] = {
      {kInputUp | kInputDown, 257, MenuOp::Up},
      {kInputDown | kInputA, 257, MenuOp::Down},
      {kInputLeft, 257, MenuOp::Left},
      {kInputRight | kInputB, 257, MenuOp::Right},
      {kInputA | kInputB, 257, MenuOp::Validate},
      {kInputB | kInputLB, 257, MenuOp::Back},
      {kInputLB | kInputRB, 257, MenuOp::LB},
      {kInputRB | kInputStart, 257, MenuOp::RB},
      {kInputStart | kInputPause, 257, MenuOp::Start},
      {kInputPause, 257, MenuOp::Pause},
      {kInputC | kInputD | kInputCoin | kInputHd, 257, MenuOp::None},
      {kInputA, 256, MenuOp::None},
      {0, 257, MenuOp::None},
  };
  for (const Case &c : cases) EXPECT_EQ(actionsToOp(c.actions, c.message), c.op) << std::hex << c.actions;
}

// Only bit 0x20 decides, whatever else is held: 0x21 is still back.
TEST(Mouse, FirstExtraButtonIsBack) {
  EXPECT_TRUE(mouseIsBack(0x20));
  EXPECT_TRUE(mouseIsBack(0x21));
  EXPECT_FALSE(mouseIsBack(0x1));
  EXPECT_FALSE(mouseIsBack(0x40));
  EXPECT_FALSE(mouseIsBack(0x2 | 0x10));
}

// The bits are written as numbers, not as kInput names, so a renumbered constant that no longer
// fits its stem is noticed.
TEST(InputAction, StemsAndValues) {
  const struct {
    int bit;
    const char *stem;
  } cases[] = {{0x1, "pad_up"},       {0x2, "pad_down"},  {0x4, "pad_left"}, {0x8, "pad_right"},
               {0x100, "btn_a"},      {0x200, "btn_b"},   {0x400, "btn_c"},  {0x800, "btn_d"},
               {0x1000, "btn_start"}, {0x2000, "btn_coin"}, {0x4000, "btn_pause"},
               {0x8000, "btn_hd"},    {0x40000, "btn_lb"}, {0x80000, "btn_rb"}};
  for (const auto &c : cases) EXPECT_STREQ(inputActionStem(c.bit), c.stem);
  // The lookup takes exactly one known bit: gaps between the bits, the combination 0x3 and 0 all
  // give null, which callers have to expect.
  for (int unused : {0x10, 0x20, 0x40, 0x80, 0x10000, 0x20000, 0x3, 0}) EXPECT_EQ(inputActionStem(unused), nullptr);
}

}  // namespace

#include "Cocos2DX/common/ControlsMapping.h"

namespace {

// Guards against ControlsMapping drifting away from what the rules rely on; the tables at the top
// are copies and would not notice a change there.
TEST(MenuMapping, TheProgramsFixedMappingDrivesTheRules) {
  auto keys = [](int i) { return ControlsMapping::getMenuMapping(i, ControlsMapping::kKeyboard); };
  const struct {
    int key, players;
    MenuOp op;
    int player;
  } cases[] = {{38, 1, MenuOp::Up, 0},        {162, 1, MenuOp::Validate, 0}, {164, 1, MenuOp::Validate, 0},
               {13, 1, MenuOp::Validate, -1}, {69, 2, MenuOp::Up, 1},        {86, 2, MenuOp::Validate, 1},
               {83, 2, MenuOp::Left, 1},      {27, 2, MenuOp::None, -1}};
  for (const auto &c : cases) {
    const KeyResult r = keyToAction(c.key, 257, c.players, keys);
    EXPECT_EQ(r.op, c.op) << c.key;
    EXPECT_EQ(r.player, c.player) << c.key;
  }
  uint8_t buttons[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  PadState pad;
  pad.buttons = buttons;
  pad.buttonCount = 8;
  const int p1 = padButtons(pad, ControlsMapping::getMenuMapping(0, ControlsMapping::kPad));
  EXPECT_EQ(actionsToOp(p1, 257), MenuOp::Start);
  // Both bits must be in the mask, which shows that Start above came from the order in actionsToOp
  // and not from an absent pause mapping.
  EXPECT_EQ(p1 & (kInputStart | kInputPause), kInputStart | kInputPause);
}

}  // namespace
