/*
 * Tests how ControlsMapping ties a player, a device and an action to a key or button code. They
 * cover the default and menu tables, loading from and storing to the user settings, arguments
 * outside the tables, and the names shown for codes. Reload tests flush the settings and purge the
 * shared store before making a second mapping, so that it sees just what reached the file.
 */
#include "Cocos2DX/common/ControlsMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

USING_NS_CC;

namespace {

// Each action is one bit, 14 in all, which is the size expected of every current map. The bits
// between them, such as 0x10 and 0x10000, are no actions and serve as bad input below.
constexpr int kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8, kA = 0x100, kB = 0x200, kC = 0x400, kD = 0x800,
              kStart = 0x1000, kCoin = 0x2000, kPause = 0x4000, kHd = 0x8000, kLB = 0x40000, kRB = 0x80000;
constexpr int K = ControlsMapping::kKeyboard, P = ControlsMapping::kPad;

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Silences debug output while the labels load. The labels are fixed here because the name
    // tests compare against their exact text.
    seams::debugOutput = [](const std::string &) {};
    ASSERT_TRUE(StringsLoader::getInstance()->loadText(
        "<r><string name=\"gamepad_up_label\">Up</string><string name=\"gamepad_down_label\">Down</string>"
        "<string name=\"gamepad_left_label\">Left</string><string name=\"gamepad_right_label\">Right</string>"
        "<string name=\"none_label\">None</string><string name=\"gamepad_button_label\">Button</string></r>"));
  }
  kestest::WritableFolder folder;
};

TEST_F(MappingTest, EmptySettingsGiveTheDefaultsForBothPlayers) {
  // -1 means that no code is assigned. Pad directions use -10 to -40 while pad buttons count from
  // 0, so 0 is a real button on a pad.
  ControlsMapping m;
  struct Case {
    int player, device, action, code;
  } cases[] = {
      {0, K, kUp, 38},     {0, K, kDown, 40},  {0, K, kLeft, 37},   {0, K, kRight, 39}, {0, K, kA, 162},
      {0, K, kB, 160},     {0, K, kC, 164},    {0, K, kD, -1},      {0, K, kStart, 13}, {0, K, kCoin, -1},
      {0, K, kPause, 27},  {0, K, kHd, -1},    {0, K, kLB, 33},     {0, K, kRB, 34},    {1, K, kUp, 69},
      {1, K, kDown, 68},   {1, K, kLeft, 83},  {1, K, kRight, 70},  {1, K, kA, 66},     {1, K, kB, 78},
      {1, K, kC, 86},      {1, K, kD, 71},     {1, K, kStart, 77},  {1, K, kPause, 27}, {1, K, kHd, 80},
      {1, K, kLB, 33},     {1, K, kRB, 34},    {0, P, kUp, -10},    {0, P, kDown, -20}, {0, P, kLeft, -30},
      {0, P, kRight, -40}, {0, P, kA, 0},      {0, P, kB, 1},       {0, P, kC, 2},      {0, P, kD, 3},
      {0, P, kLB, 4},      {0, P, kRB, 5},     {0, P, kPause, 6},   {0, P, kStart, 7},  {1, P, kA, 0},
      {1, P, kStart, 7},   {1, P, kPause, 6},  {1, P, kHd, -1},     {1, P, kCoin, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(m.code(c.player, c.device, c.action), c.code) << c.player << " " << c.device << " " << c.action;
  }
  for (int p = 0; p < 2; ++p) {
    for (int d : {K, P}) EXPECT_EQ(m.currentMap(p, d).size(), 14u);
  }
}

// Differences from the defaults: pause on the first player's pad is 7 instead of 6, kD on the
// keyboard is 0 for both players instead of -1 and 71, and the first player's kHd is 80 instead of
// -1. An unknown player or device gives an empty map.
TEST_F(MappingTest, TheMenuMappingDiffersWhereTheTableSays) {
  EXPECT_EQ(ControlsMapping::getMenuMapping(0, P).at(kPause), 7);
  EXPECT_EQ(ControlsMapping::getMenuMapping(1, P).at(kPause), 6);
  EXPECT_EQ(ControlsMapping::getMenuMapping(0, K).at(kD), 0);
  EXPECT_EQ(ControlsMapping::getMenuMapping(1, K).at(kD), 0);
  EXPECT_EQ(ControlsMapping::getMenuMapping(0, K).at(kHd), 80);
  EXPECT_EQ(ControlsMapping::getMenuMapping(1, K).at(kUp), 69);
  EXPECT_TRUE(ControlsMapping::getMenuMapping(2, K).empty());
  EXPECT_TRUE(ControlsMapping::getMenuMapping(0, 3).empty());
}

TEST_F(MappingTest, StoredCodesLoadAndANegativeCTakesItsDefault) {
  CCUserDefault *s = CCUserDefault::sharedUserDefault();
  // Only C treats a negative stored code as missing: -1 becomes 164 on the keyboard and -5 becomes
  // 2 on the pad, while A keeps its -1. Player 0 reads the p1 keys and player 1 the p2 keys.
  s->setIntegerForKey("p1_btn_c_keyboard", -1);
  s->setIntegerForKey("p1_btn_a_keyboard", -1);
  s->setIntegerForKey("p2_btn_c_pad", -5);
  s->setIntegerForKey("p2_btn_start_pad", 9);
  s->setIntegerForKey("p1_pad_up_keyboard", 87);
  ControlsMapping m;
  EXPECT_EQ(m.code(0, K, kC), 164);
  EXPECT_EQ(m.code(0, K, kA), -1);
  EXPECT_EQ(m.code(1, P, kC), 2);
  EXPECT_EQ(m.code(1, P, kStart), 9);
  EXPECT_EQ(m.code(0, K, kUp), 87);
}

TEST_F(MappingTest, SetCodeStoresItsKeyAndSurvivesAReload) {
  ControlsMapping m;
  m.setCode(1, K, kLB, 45);
  EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("p2_btn_lb_keyboard", 0), 45);
  // The change holds for this object only, so the reloaded mapping is back at the default -10.
  m.setCode(0, P, kUp, 3);  // pad directions have no key
  EXPECT_EQ(m.code(0, P, kUp), 3);
  ASSERT_TRUE(CCUserDefault::sharedUserDefault()->flush());
  CCUserDefault::purgeSharedUserDefault();
  ControlsMapping again;
  EXPECT_EQ(again.code(1, K, kLB), 45);
  EXPECT_EQ(again.code(0, P, kUp), -10);
}

// 55 is a marker that no default uses, so finding it in a map or in the settings file means that a
// bad call got through.
TEST_F(MappingTest, SetCodeIgnoresPlayersDevicesAndActionsOutsideTheTables) {
  ControlsMapping m;
  struct Case {
    int player, device, action;
  } cases[] = {{-1, K, kA}, {2, K, kA}, {0, 0, kA}, {0, 3, kA}, {0, K, 0x10}, {1, P, 0x10000}, {0, K, 0}};
  for (const Case &c : cases) m.setCode(c.player, c.device, c.action, 55);
  // Written out first, so the search below sees whatever setCode may have put in the store.
  ASSERT_TRUE(CCUserDefault::sharedUserDefault()->flush());
  EXPECT_EQ(filetest::readFile(folder / "UserDefault.xml").find("55"), std::string::npos);
  for (int p = 0; p < 2; ++p) {
    for (int d : {K, P}) {
      EXPECT_EQ(m.currentMap(p, d).size(), 14u);
      for (const auto &kv : m.currentMap(p, d)) EXPECT_NE(kv.second, 55);
    }
  }
  // Reading with an unknown player is harmless too: the code is -1 and the name is empty.
  EXPECT_EQ(m.code(5, K, kA), -1);
  EXPECT_EQ(m.displayName(-1, K, kA), "");
}

// 27 is Escape on the keyboard but just a button number on a pad. -1 is allowed, so an action can
// be left without a key.
TEST_F(MappingTest, OnlyEscapeIsReservedAndOnlyOnTheKeyboard) {
  struct Case {
    int device, code;
    bool allowed;
  } cases[] = {{K, 27, false}, {P, 27, true}, {K, 13, true}, {K, -1, true}, {P, -10, true}, {K, 162, true}};
  for (const Case &c : cases) EXPECT_EQ(ControlsMapping::isCodeAllowed(c.device, c.code), c.allowed) << c.code;
}

// Key names end in a space, and so do the numbered pad buttons, but the pad directions and the
// pad's "None" do not. Codes 108 and 132 lie just outside named ranges: F1 to F20 are 112 to 131.
TEST_F(MappingTest, KeyAndPadNamesFollowTheirTables) {
  struct Case {
    int code;
    const char *name;
  } keys[] = {
      {9, "Tab "},         {13, "Enter "},       {16, "Shift "},      {17, "Ctrl "},       {20, "Caps Lock "},
      {27, "Esc "},        {32, "Space "},       {35, "End "},        {36, "Home "},       {46, "Del "},
      {37, "Left "},       {38, "Up "},          {39, "Right "},      {40, "Down "},       {48, "0 "},
      {57, "9 "},          {65, "A "},           {90, "Z "},          {96, "Numpad 0 "},   {105, "Numpad 9 "},
      {106, "* "},         {107, "+ "},          {109, "- "},         {110, ". "},         {111, "/ "},
      {112, "F1 "},        {131, "F20 "},        {160, "Left Shift "}, {161, "Right Shift "}, {162, "Left Ctrl "},
      {163, "Right Ctrl "}, {164, "Left Alt "},   {165, "Right Alt "}, {0, "None "},        {-1, "None "},
      {108, "None "},      {132, "None "},       {1000, "None "},
  };
  for (const Case &c : keys) EXPECT_EQ(ControlsMapping::keyName(c.code), c.name) << c.code;
  // Code 0 is "None " as a key but "Button0 " on a pad. Only -1 and the four directions are
  // special there, so -2 is printed as a button number.
  Case pads[] = {{-10, "Up"}, {-20, "Down"}, {-30, "Left"}, {-40, "Right"}, {-1, "None"},
                 {0, "Button0 "}, {7, "Button7 "}, {-2, "Button-2 "}};
  for (const Case &c : pads) EXPECT_EQ(ControlsMapping::padCodeName(c.code), c.name) << c.code;
  ControlsMapping m;
  // Joins both steps on a default mapping: kA gives code 162, which is named "Left Ctrl ".
  EXPECT_EQ(m.displayName(0, K, kA), "Left Ctrl ");
  EXPECT_EQ(m.displayName(0, P, kStart), "Button7 ");
  EXPECT_EQ(m.displayName(1, P, kLeft), "Left");
}

}  // namespace
