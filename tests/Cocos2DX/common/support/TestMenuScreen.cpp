/*
 * Builds a small menu screen of seven label buttons in two grids and logs what happens to it.
 * init() creates the labels, links each entry to its neighbours, describes the grids and then
 * highlights the first entry. An entry's index doubles as its item's tag, which is how a click is
 * traced back to its entry.
 */
#include "tests/Cocos2DX/common/support/TestMenuScreen.h"

#include <cstdio>

#include "Cocos2DX/common/MenuSound.h"

USING_NS_CC;

// Returns a reference to the one shared sink, so assigning to the result redirects the lines of
// every instance.
std::function<void(const std::string &)> &TestMenuScreen::log() {
  static std::function<void(const std::string &)> sink = [](const std::string &line) {
    std::printf("%s\n", line.c_str());
    // A reader at the other end of a pipe gets each line at once.
    std::fflush(stdout);
  };
  return sink;
}

std::string &TestMenuScreen::backgroundName() {
  static std::string name = "bg_settings";
  return name;
}

bool TestMenuScreen::init() {
  if (!initLayer(backgroundName().c_str(), CCSize(1024, 768), "settings_title", ccp(512, 700), "settings_description",
                 ccp(512, 90))) {
    return false;
  }
  CCMenu *menu = CCMenu::create();
  // With the menu at the origin, item positions count from the background's corner.
  menu->setPosition(ccp(0, 0));
  background()->addChild(menu, 1);
  setMenu(menu);

  static const char *const kNames[kEntries] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3"};
  static const char *const kDescriptions[kEntries] = {"desc_a1", "desc_a2", "desc_a3", "desc_a4",
                                                      "desc_b1", "desc_b2", "desc_b3"};
  static const float kPositions[kEntries][2] = {{312, 520}, {712, 520}, {312, 420}, {712, 420},
                                                {212, 260}, {512, 260}, {812, 260}};
  for (int i = 0; i < kEntries; ++i) {
    CCLabelTTF *label = CCLabelTTF::create(kNames[i], "fonts/OldSansBlack.ttf", 40);
    CCMenuItemLabel *item = CCMenuItemLabel::create(label, this, menu_selector(TestMenuScreen::onButton));
    item->setTag(i);
    // The table is laid out for 1024 x 768 and scaled to the actual background.
    item->setPosition(ccp(kPositions[i][0] * scale().width, kPositions[i][1] * scale().height));
    menu->addChild(item, 1);
    entryTable_[i].item = item;
    entryTable_[i].descriptionKey = kDescriptions[i];
  }
  // Grid A: left and right within a row, down into grid B, up wraps into B.
  const int links[kEntries][4] = {
      // up, down, left, right
      {4, 2, -1, 1}, {4, 3, 0, -1}, {0, 4, -1, 3}, {1, 4, 2, -1},
      {2, 0, 6, 5},  {2, 0, 4, 6},  {2, 0, 5, 4},
  };
  // The numbers are entry indices, and -1 means no neighbour. Entry 0 (A1) goes up to 4 (B1), down
  // to 2 (A3) and right to 1 (A2), and has nothing to its left.
  for (int i = 0; i < kEntries; ++i) {
    entryTable_[i].up = links[i][0];
    entryTable_[i].down = links[i][1];
    entryTable_[i].left = links[i][2];
    entryTable_[i].right = links[i][3];
  }
  setEntries(entryTable_, kEntries);
  grids_[0].allocate(2, 2);
  // Row number, count of entries, then their indices.
  grids_[0].setRow(0, 2, 0, 1);
  grids_[0].setRow(1, 2, 2, 3);
  grids_[1].allocate(1, 3);
  grids_[1].setRow(0, 3, 4, 5, 6);
  setGroups(grids_, 2);
  // Comes last because it needs the entries and groups set above.
  selectEntry(0, 0, false);
  return true;
}

void TestMenuScreen::onEntryHighlighted(int entry, int cursor, bool sound) {
  log()("highlight " + std::to_string(entry) + " cursor " + std::to_string(cursor) + " sound " +
        std::to_string(sound ? 1 : 0));
  BKCCLayerBase::onEntryHighlighted(entry, cursor, sound);
}

void TestMenuScreen::onButton(CCObject *sender) {
  menusound::play(menusound::kSelect);
  const CCNode *node = dynamic_cast<CCNode *>(sender);
  // A sender that is null or not a node is logged as -1.
  log()("activate " + std::to_string(node ? node->getTag() : -1));
}

void TestMenuScreen::onBack() {
  menusound::play(menusound::kPreselect);
  log()("back");
}
