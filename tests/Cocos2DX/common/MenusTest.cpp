/*
 * Drives the menu and its item classes through a headless cocos2d director and checks selection,
 * touches, zooms, colours, images and sounds. Stage runs a scene and moves time on in fixed steps,
 * so actions progress without a window or a real clock. Input comes from KesCCMenu::step, from
 * simulated touches or from direct calls on an item, and the outcome is read from the nodes and
 * from small recorders: Taps for activations, NotingItem for highlight changes and RecordingAudio
 * for sounds. The recorders' lists for notes and sounds are global, so a test clears them before
 * the action it measures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Cocos2DX/common/KesCCMenu.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "tests/Cocos2DX/common/support/NullMenuAudio.h"

USING_NS_CC;

namespace {

// An eighth of a second is exact in binary floating point, so repeated steps add up without
// rounding; half a second is four steps.
constexpr float kStep = 0.125f;

// Must be declared after the objects that items call back, such as Taps. Locals are destroyed in
// reverse order, so the scene and its items then go before their targets.
struct Stage {
  CCHeadlessDirector headless;
  CCScene *scene = nullptr;
  Stage() {
    scene = CCScene::create();
    headless.director()->runWithScene(scene);
    // runWithScene only hands the scene over; the director takes it up on the next frame, so one
    // step is made before a test adds nodes.
    headless.step(kStep);
  }
  void seconds(float s) { headless.advance(s, kStep); }
};

// Lists the tag of each item that called back, in order. The cast relies on the sender being a
// CCNode, which holds for menu items.
struct Taps : public CCObject {
  std::vector<int> tags;
  void onItem(CCObject *sender) { tags.push_back(static_cast<CCNode *>(sender)->getTag()); }
};

std::vector<std::string> g_sounds;

// Records the menu sounds instead of playing them.
class RecordingAudio : public kestest::NullMenuAudio {
 public:
  void playEffect(int, const char *path) override { g_sounds.emplace_back(path); }
};

// "+3" or "-3": item 3 highlighted or unhighlighted.
std::string mark(char sign, int tag) {
  // Room for the sign, the longest int (11 characters) and the closing zero, 13 in all.
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", sign, tag);
  return text;
}

// An item that notes its highlight changes.
class NotingItem : public CCMenuItem {
 public:
  // The item is 40 wide and the tests place items 100 apart, so they don't overlap and an x value
  // names one item. It is autoreleased, so a menu has to take it in for it to last.
  static NotingItem *make(Taps *taps, int tag, float x) {
    auto *i = new NotingItem();
    i->initWithTarget(taps, menu_selector(Taps::onItem));
    i->autorelease();
    i->setTag(tag);
    i->setContentSize(CCSize(40, 40));
    i->setPosition(CCPoint(x, 100));
    return i;
  }
  void selected() override {
    CCMenuItem::selected();
    notes.push_back(mark('+', getTag()));
  }
  void unselected() override {
    CCMenuItem::unselected();
    notes.push_back(mark('-', getTag()));
  }
  // One list for all items, so it also shows the order of changes between two items.
  static std::vector<std::string> notes;
};
std::vector<std::string> NotingItem::notes;

// Returns -1 when nothing is selected, which no item's tag in these tests equals.
int selectedTag(KesCCMenu *menu) {
  CCMenuItem *s = menu->getSelectedItem();
  return s ? s->getTag() : -1;
}

// Touches count y downwards from the top of a view 768 high, while nodes count upwards: items at y
// 100 are touched at 668.
void tap(Stage &stage, float x, float y) {
  stage.headless.touchBegin(x, 768 - y);
  stage.headless.touchEnd(x, 768 - y);
}

// A sprite without a texture but with a set size, enough for tests of visibility, parent and
// layout.
CCNode *image(float w = 60, float h = 20) {
  CCSprite *s = CCSprite::create();
  s->setContentSize(CCSize(w, h));
  return s;
}

const ccColor3B kNormal = {10, 10, 10}, kSelected = {20, 20, 20}, kActivated = {30, 30, 30};

}  // namespace

// Each case starts with a fresh menu and no selection. Going forward then counts as if from before
// the first item, so +2 gives -1 + 2 = 1; going back counts from past the last, so -2 gives 3 - 2
// = 1. Once an item is selected, the step wraps round the three items.
TEST(KesCCMenu, StepWrapsBothWays) {
  Taps taps;
  Stage stage;
  struct Case {
    std::vector<int> deltas;
    int selected;
  } cases[] = {
      {{-1}, 2}, {{+1}, 0}, {{+1, +1, +1}, 2}, {{+1, +1, +1, +1}, 0},
      {{+1, -1}, 2}, {{-1, -1}, 1}, {{-1, +1}, 0}, {{+2}, 1}, {{-2}, 1},
  };
  for (const auto &c : cases) {
    // The closing nullptr ends the variable argument list and must not be left out.
    KesCCMenu *menu = KesCCMenu::create(false, NotingItem::make(&taps, 0, 100), NotingItem::make(&taps, 1, 200),
                                        NotingItem::make(&taps, 2, 300), nullptr);
    for (int d : c.deltas) menu->step(d);
    EXPECT_EQ(selectedTag(menu), c.selected) << ::testing::PrintToString(c.deltas);
  }
  // With no items there is no index to wrap, and the step must leave the selection empty.
  KesCCMenu *empty = KesCCMenu::create(true, nullptr);
  empty->step(1);
  EXPECT_EQ(empty->getSelectedItem(), nullptr);
  EXPECT_TRUE(empty->isHorizontal());
  NotingItem::notes.clear();
  KesCCMenu *menu = KesCCMenu::create(false, NotingItem::make(&taps, 0, 100), NotingItem::make(&taps, 1, 200), nullptr);
  menu->step(1);
  menu->step(1);
  // With step the old item is unhighlighted before the new one is highlighted; a touch does it the
  // other way round, as the next test shows.
  EXPECT_EQ(NotingItem::notes, (std::vector<std::string>{"+0", "-0", "+1"}));
}

TEST(KesCCMenu, TouchesActivateOnlyVisibleEnabledItemsAndUnhighlightThePreviousOne) {
  Taps taps;
  Stage stage;
  NotingItem *a = NotingItem::make(&taps, 0, 100), *hidden = NotingItem::make(&taps, 1, 200),
             *disabled = NotingItem::make(&taps, 2, 300), *b = NotingItem::make(&taps, 3, 400);
  hidden->setVisible(false);
  disabled->setEnabled(false);
  KesCCMenu *menu = KesCCMenu::create(false, a, hidden, disabled, b, nullptr);
  menu->setPosition(CCPoint(0, 0));
  stage.scene->addChild(menu);
  stage.headless.step(kStep);

  // The taps at 200 and 300 hit the hidden and the disabled item, and 700 lies outside them all,
  // so those three must activate nothing.
  struct Case {
    float x;
    std::vector<int> activated;
  } cases[] = {{100, {0}}, {200, {}}, {300, {}}, {400, {3}}, {700, {}}};
  for (const auto &c : cases) {
    taps.tags.clear();
    tap(stage, c.x, 100);
    EXPECT_EQ(taps.tags, c.activated) << c.x;
  }
  // A touch on another item unhighlights the one the keyboard had selected.
  menu->step(1);  // a (after b was tapped, the selection moves on from b and wraps to a)
  const int before = selectedTag(menu);
  NotingItem::notes.clear();
  // Begin and end are sent apart here, because the highlight change has to be seen before the
  // release activates the item.
  stage.headless.touchBegin(400, 668);
  EXPECT_EQ(selectedTag(menu), 3);
  EXPECT_EQ(NotingItem::notes, (std::vector<std::string>{"+3", mark('-', before)}));
  stage.headless.touchEnd(400, 668);
  // A touch outside every item unhighlights the previous one and is refused.
  NotingItem::notes.clear();
  menu->step(1);
  // Drops the note made by the step itself, so the one note counted below is the unhighlight
  // caused by the touch.
  NotingItem::notes.clear();
  stage.headless.touchBegin(700, 668);
  EXPECT_EQ(menu->getSelectedItem(), nullptr);
  EXPECT_EQ(NotingItem::notes.size(), 1u);
  stage.headless.touchEnd(700, 668);
}

// The description is a C string in an item's user data. The first tap shows it with the preselect
// sound; a second tap on the same item activates it with the select sound.
TEST(KesCCMenu, FirstTapDescribesSecondTapConfirms) {
  Taps taps;
  Stage stage;
  RecordingAudio audio;
  // The helpers keep a pointer to this local object, so it has to be taken out again before the
  // test returns.
  setMenuAudio(&audio);
  NotingItem *a = NotingItem::make(&taps, 0, 100), *b = NotingItem::make(&taps, 1, 200),
             *plain = NotingItem::make(&taps, 2, 300);
  a->setUserData(strdup("about a"));
  b->setUserData(strdup("about b"));
  KesCCMenu *menu = KesCCMenu::create(false, a, b, plain, nullptr);
  menu->setPosition(CCPoint(0, 0));
  CCLabelTTF *line = CCLabelTTF::create("", "Thonburi", 16);
  stage.scene->addChild(line);
  menu->setDescriptionLabel(line);
  stage.scene->addChild(menu);
  stage.headless.step(kStep);

  const std::string pre = "resources/sounds/brkvey_preselect.wav", sel = "resources/sounds/brkvey_select.wav";
  // The rows build on each other and their order matters. Tapping b while a was described moves
  // the pending choice to b, so the next tap on a describes it again instead of confirming. The
  // last item has no text: it confirms on its first tap and the line keeps "about a".
  struct Case {
    float x;
    std::string shown;
    std::vector<int> activated;
    std::vector<std::string> sounds;
  } cases[] = {
      {100, "about a", {}, {pre}},
      {100, "about a", {0}, {sel}},
      {200, "about b", {}, {pre}},
      {100, "about a", {}, {pre}},
      {100, "about a", {0}, {sel}},
      {300, "about a", {2}, {sel}},  // no description: confirmed at once
  };
  for (const auto &c : cases) {
    taps.tags.clear();
    g_sounds.clear();
    tap(stage, c.x, 100);
    EXPECT_EQ(std::string(line->getString()), c.shown) << c.x;
    EXPECT_EQ(taps.tags, c.activated) << c.x;
    EXPECT_EQ(g_sounds, c.sounds) << c.x;
    // The same menu takes the next row's touch, so every tap, describing or confirming, has to
    // bring it back to waiting.
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
  }
  resetSoundHelpers();
  setMenuAudio(nullptr);
}

// Covers three label items that differ in what a repeated highlight does: the first restarts its
// zoom, the second keeps the running one. The third adds colours and the disabled state.
TEST(MenuItems, LabelItemsZoomAndRecolour) {
  Taps taps;
  Stage stage;
  auto label = [] { return CCLabelTTF::create("Item", "Thonburi", 20); };

  // KesCCMenuItemLabel: zooms to 1.2 and back; a second highlight restarts from the current
  // scale without storing it as the resting scale.
  KesCCMenuItemLabel *kes = KesCCMenuItemLabel::create(label(), &taps, menu_selector(Taps::onItem));
  stage.scene->addChild(kes);
  kes->selected();
  CCAction *first = kes->getActionByTag(kZoomActionTag);
  ASSERT_NE(first, nullptr);
  // An interval action uses its first tick only to start, so this step leaves the scale alone and
  // the short one after it brings the zoom part of the way to 1.2.
  stage.headless.step(kStep);
  stage.headless.step(0.05f);
  const float midway = kes->getScale();
  EXPECT_GT(midway, 1.0f);
  kes->selected();
  EXPECT_NE(kes->getActionByTag(kZoomActionTag), nullptr);
  // Long enough for the zoom to finish, so the scale can be compared with its end value and not
  // with a point on the way.
  stage.seconds(0.5f);
  EXPECT_FLOAT_EQ(kes->getScale(), 1.2f);
  kes->activate();
  EXPECT_FLOAT_EQ(kes->getScale(), 1.0f);  // the resting scale was kept from the first highlight
  // No frame runs between the two calls, so the zoom up has not moved yet when the zoom back
  // replaces it; the item must still end at its resting scale.
  kes->selected();
  kes->unselected();
  stage.seconds(0.5f);
  EXPECT_FLOAT_EQ(kes->getScale(), 1.0f);

  // BKMenuItemLabel: a second highlight leaves the running zoom alone.
  BKMenuItemLabel *bk = BKMenuItemLabel::create(label(), &taps, menu_selector(Taps::onItem));
  stage.scene->addChild(bk);
  bk->selected();
  CCAction *zoom = bk->getActionByTag(kZoomActionTag);
  ASSERT_NE(zoom, nullptr);
  bk->selected();
  // The same pointer means the action was neither stopped nor replaced.
  EXPECT_EQ(bk->getActionByTag(kZoomActionTag), zoom);
  stage.seconds(0.5f);
  EXPECT_FLOAT_EQ(bk->getScale(), 1.2f);

  // BKCCMenuItemLabel2: the three colours, and nothing while disabled.
  BKCCMenuItemLabel2 *two = BKCCMenuItemLabel2::create(label(), &taps, menu_selector(Taps::onItem));
  two->setNormalColor(kNormal);
  two->setSelectedColor(kSelected);
  two->setActivatedColor(kActivated);
  two->setTag(5);
  stage.scene->addChild(two);
  // The steps run in order on one item, each from the state the last one left. Activation leaves
  // the activated colour on, so the disabled rows would show a wrong highlight at once: the colour
  // would turn to kSelected and the scale to 1.2.
  struct Step {
    const char *what;
    std::function<void()> act;
    ccColor3B colour;
    float scaleAfter;
  } steps[] = {
      {"highlight", [&] { two->selected(); }, kSelected, 1.2f},
      {"unhighlight", [&] { two->unselected(); }, kNormal, 1.0f},
      {"highlight again", [&] { two->selected(); }, kSelected, 1.2f},
      {"activate", [&] { two->activate(); }, kActivated, 1.0f},
      {"disable", [&] { two->setEnabled(false); }, kActivated, 1.0f},
      {"highlight while disabled", [&] { two->selected(); }, kActivated, 1.0f},
      {"activate while disabled", [&] { two->activate(); }, kActivated, 1.0f},
  };
  taps.tags.clear();
  for (const auto &s : steps) {
    s.act();
    stage.seconds(0.5f);
    EXPECT_TRUE(ccc3BEqual(two->getColor(), s.colour)) << s.what;
    EXPECT_FLOAT_EQ(two->getScale(), s.scaleAfter) << s.what;
  }
  // A single entry shows that activating the disabled item did not reach the target.
  EXPECT_EQ(taps.tags, std::vector<int>{5});
}

// Tag, scale and visibility set on the button are passed on to its background, which is attached
// first so that the setters can reach it. The enabled state is not passed on: switching the button
// off and on again leaves the background disabled, so it does not become an item of its own.
TEST(MenuItems, LabelButtonCarriesItsBackground) {
  Taps taps;
  Stage stage;
  BKMenuItemLabelButton *button =
      BKMenuItemLabelButton::create(CCLabelTTF::create("Go", "Thonburi", 20), &taps, menu_selector(Taps::onItem));
  CCMenuItemSprite *background = CCMenuItemSprite::create(image(), nullptr);
  background->setEnabled(false);
  button->setBackgroundItem(background);
  button->setTag(9);
  button->setScale(0.5f);
  button->setVisible(false);
  button->setEnabled(false);
  button->setEnabled(true);
  EXPECT_EQ(background->getTag(), 9);
  EXPECT_FLOAT_EQ(background->getScale(), 0.5f);
  EXPECT_FALSE(background->isVisible());
  EXPECT_FALSE(background->isEnabled());
  EXPECT_TRUE(button->isEnabled());
}

// Runs an item with one label and an item with two through the same steps, as both must keep the
// same rule: exactly one of the normal and selected images is visible, and every label has the
// state's colour and zoom.
TEST(MenuItems, ImageItemsHighlightUnhighlightAndActivate) {
  Taps taps;
  Stage stage;
  CCLabelTTF *label = CCLabelTTF::create("One", "Thonburi", 20);
  CCNode *normal = image(), *selected = image();
  auto *one = new BKCCMenuItemLabelSprite2();
  ASSERT_TRUE(one->initWithLabel(label, normal, selected, &taps, menu_selector(Taps::onItem)));
  one->autorelease();
  one->setNormalColor(kNormal);
  one->setSelectedColor(kSelected);
  one->setActivatedColor(kActivated);
  stage.scene->addChild(one);
  // The item takes its size from the normal image, which is 60 wide by default, not from the
  // label.
  EXPECT_FLOAT_EQ(one->getContentSize().width, 60);
  EXPECT_TRUE(one->isCascadeColorEnabled());
  EXPECT_TRUE(normal->isVisible());
  EXPECT_FALSE(selected->isVisible());

  CCLabelTTF *first = CCLabelTTF::create("Jump", "Thonburi", 20), *second = CCLabelTTF::create("Space", "Thonburi", 20);
  CCNode *dNormal = image(), *dSelected = image();
  BKCCMenuItemDoubleLabelSprite2 *two = BKCCMenuItemDoubleLabelSprite2::create(
      first, second, dNormal, dSelected, &taps, menu_selector(Taps::onItem));
  two->setNormalColor(kNormal);
  two->setSelectedColor(kSelected);
  two->setActivatedColor(kActivated);
  stage.scene->addChild(two);

  // Activation sets the colour and ends the zoom but leaves the selected image up; only
  // unhighlighting brings the normal image back. The last step disables both items first, so its
  // expected values are those of the step before. The zoom is read from the labels, not from the
  // item.
  struct Step {
    const char *what;
    std::function<void()> act;
    bool normalShown;
    ccColor3B colour;
    float labelScale;
  } steps[] = {
      {"highlight", [&] { one->selected(); two->selected(); }, false, kSelected, 1.2f},
      {"unhighlight", [&] { one->unselected(); two->unselected(); }, true, kNormal, 1.0f},
      {"highlight", [&] { one->selected(); two->selected(); }, false, kSelected, 1.2f},
      {"activate", [&] { one->activate(); two->activate(); }, false, kActivated, 1.0f},
      {"unhighlight", [&] { one->unselected(); two->unselected(); }, true, kNormal, 1.0f},
      {"disabled highlight", [&] { one->setEnabled(false); two->setEnabled(false); one->selected(); two->selected(); },
       true, kNormal, 1.0f},
  };
  for (const auto &s : steps) {
    s.act();
    stage.seconds(0.5f);
    EXPECT_EQ(normal->isVisible(), s.normalShown) << s.what;
    EXPECT_EQ(selected->isVisible(), !s.normalShown) << s.what;
    EXPECT_EQ(dNormal->isVisible(), s.normalShown) << s.what;
    EXPECT_EQ(dSelected->isVisible(), !s.normalShown) << s.what;
    for (CCLabelTTF *l : {label, first, second}) {
      EXPECT_TRUE(ccc3BEqual(l->getColor(), s.colour)) << s.what;
      EXPECT_FLOAT_EQ(l->getScale(), s.labelScale) << s.what;
    }
  }
  EXPECT_FALSE(one->isSelected());
  // One activation for each of the two items, from the only step that activates them.
  EXPECT_EQ(taps.tags.size(), 2u);
}

// Runs once with a checked image and once without. On activation the selected image stands in
// where there is no checked image.
TEST(MenuItems, CheckableRowShowsCheckedStateAndFallsBackToTheSelectedImage) {
  Taps taps;
  Stage stage;
  const ccColor3B otherNormal = {1, 1, 1}, otherChecked = {3, 3, 3}, labelChecked = {6, 6, 6};
  struct Case {
    bool withCheckedImage;
  } cases[] = {{true}, {false}};
  for (const auto &c : cases) {
    CCNode *normal = image(), *selected = image(), *checkedImage = c.withCheckedImage ? image() : nullptr;
    auto *row = new BKCCMenuItemArrayLabelSprite2();
    ASSERT_TRUE(row->initWithImages(normal, selected, checkedImage, &taps, menu_selector(Taps::onItem)));
    row->autorelease();
    row->setTag(c.withCheckedImage ? 1 : 2);
    CCLabelTTF *name = CCLabelTTF::create("Lobby", "Thonburi", 20);
    CCLabelTTF *extra = CCLabelTTF::create("1/2", "Thonburi", 20);
    // The label set here uses the item's own colours. A label added as a plain child, such as
    // extra, follows the "other" colours in the normal and checked states but shares the selected
    // colour and the zoom.
    row->setLabel(name);
    row->addChild(extra);
    row->setOtherNormalColor(otherNormal);
    row->setOtherSelectedColor(ccc3(2, 2, 2));
    row->setOtherCheckedColor(otherChecked);
    row->setNormalColor(kNormal);
    row->setSelectedColor(kSelected);
    row->setCheckedColor(labelChecked);
    stage.scene->addChild(row);

    row->selected();
    stage.seconds(0.5f);
    EXPECT_TRUE(selected->isVisible());
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(ccc3BEqual(name->getColor(), kSelected));
    EXPECT_TRUE(ccc3BEqual(extra->getColor(), kSelected));  // the other labels' own selected colour is unused
    EXPECT_FLOAT_EQ(extra->getScale(), 1.2f);

    taps.tags.clear();
    row->activate();
    // Activating turns the mark on before the images and colours are looked at: the checked
    // colours replace the selected ones and the zoom ends.
    EXPECT_TRUE(row->checked);
    EXPECT_EQ(taps.tags, std::vector<int>{row->getTag()});
    EXPECT_FALSE(normal->isVisible());
    if (checkedImage) {
      EXPECT_TRUE(checkedImage->isVisible());
      EXPECT_FALSE(selected->isVisible());
    } else {
      EXPECT_TRUE(selected->isVisible());
    }
    EXPECT_TRUE(ccc3BEqual(name->getColor(), labelChecked));
    EXPECT_TRUE(ccc3BEqual(extra->getColor(), otherChecked));
    EXPECT_FLOAT_EQ(name->getScale(), 1.0f);

    // Unhighlighting runs even while disabled, and shows the checked state.
    row->setEnabled(false);
    row->unselected();
    EXPECT_FALSE(selected->isVisible());
    if (checkedImage) {
      EXPECT_TRUE(checkedImage->isVisible());
    }
    EXPECT_FALSE(normal->isVisible());
    // The flag is a plain field and changing it redraws nothing; the following unselected call
    // picks the images and colours from it.
    row->checked = false;
    row->unselected();
    EXPECT_TRUE(normal->isVisible());
    EXPECT_TRUE(ccc3BEqual(name->getColor(), kNormal));
    EXPECT_TRUE(ccc3BEqual(extra->getColor(), otherNormal));
  }
}

// Starts from an item without label or images, which initWithLabel accepts, and fills it through
// the setters. Each setter has to take the old node out of the item before the new one goes in.
TEST(MenuItems, ImageSettersReplaceHideAndSize) {
  Taps taps;
  Stage stage;
  auto *item = new BKCCMenuItemLabelSprite2();
  ASSERT_TRUE(item->initWithLabel(nullptr, nullptr, nullptr, &taps, menu_selector(Taps::onItem)));
  item->autorelease();
  // The three sizes differ, so the width checked below tells whose size was taken. All three are
  // autoreleased and no frame runs in between, so a and b can still be read after the item has let
  // them go.
  CCNode *a = image(80, 30), *b = image(90, 40), *s = image(10, 10);
  item->setNormalImage(a);
  EXPECT_EQ(a->getParent(), item);
  EXPECT_FLOAT_EQ(item->getContentSize().width, 80);
  EXPECT_FLOAT_EQ(a->getAnchorPoint().x, 0);
  item->setSelectedImage(s);
  EXPECT_FALSE(s->isVisible());
  // Its own width was 10; it is resized to the normal image's 80.
  EXPECT_FLOAT_EQ(s->getContentSize().width, 80);  // the label item's selected image takes its size
  item->setNormalImage(b);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_FLOAT_EQ(item->getContentSize().width, 90);
  // A null image only removes the old one, and the getter then returns null, which code using the
  // image has to allow for.
  item->setNormalImage(nullptr);
  EXPECT_EQ(item->getNormalImage(), nullptr);
  EXPECT_EQ(b->getParent(), nullptr);
  CCLabelTTF *l1 = CCLabelTTF::create("x", "Thonburi", 12), *l2 = CCLabelTTF::create("y", "Thonburi", 12);
  item->setLabel(l1);
  // Order 1 draws the label above images that stay at the default order 0.
  EXPECT_EQ(l1->getZOrder(), 1);
  item->setLabel(l2);
  EXPECT_EQ(l1->getParent(), nullptr);
  EXPECT_EQ(item->getLabel(), l2);
}

namespace {

// A selector that takes every item out of its menu, as screens do when they leave.
struct Leaver : public CCObject {
  // Set after the menu is made, because the items need their target first and the menu needs the
  // items.
  CCMenu *menu = nullptr;
  int calls = 0;
  void onItem(CCObject *) {
    ++calls;
    // This drops the menu's reference to the item while that item's activate call is still
    // running.
    menu->removeAllChildrenWithCleanup(true);
  }
};

}  // namespace

// The selector runs in the middle of activate, and the item may still change its colours, images
// or zoom afterwards. It therefore has to stay alive until the call has returned, even when the
// menu has just let it go. Each kind of item has its own activate path, so each gets a case.
TEST(MenuItems, ASelectorThatEmptiesTheMenuLeavesTheActivatedItemIntact) {
  struct Case {
    const char *what;
    std::function<CCMenuItem *(Leaver *)> make;
  } cases[] = {
      {"label item",
       [](Leaver *l) -> CCMenuItem * {
         return BKCCMenuItemLabel2::create(CCLabelTTF::create("Go", "Thonburi", 20), l, menu_selector(Leaver::onItem));
       }},
      {"image item",
       [](Leaver *l) -> CCMenuItem * {
         auto *i = new BKCCMenuItemLabelSprite2();
         i->initWithLabel(CCLabelTTF::create("Go", "Thonburi", 20), image(), image(), l, menu_selector(Leaver::onItem));
         i->autorelease();
         return i;
       }},
      {"double label item",
       [](Leaver *l) -> CCMenuItem * {
         return BKCCMenuItemDoubleLabelSprite2::create(CCLabelTTF::create("A", "Thonburi", 20),
                                                       CCLabelTTF::create("B", "Thonburi", 20), image(), image(), l,
                                                       menu_selector(Leaver::onItem));
       }},
      {"checkable row",
       [](Leaver *l) -> CCMenuItem * {
         auto *i = new BKCCMenuItemArrayLabelSprite2();
         i->initWithImages(image(), image(), image(), l, menu_selector(Leaver::onItem));
         i->setLabel(CCLabelTTF::create("Row", "Thonburi", 20));
         i->autorelease();
         return i;
       }},
  };
  RecordingAudio audio;
  setMenuAudio(&audio);
  for (const auto &c : cases) {
    // With a label set, the menu goes through its describing branch. The item has no user data, so
    // one tap still confirms and the selector is called once either way.
    for (bool described : {false, true}) {
      // Declared before Stage, so the items' target is still there while the scene is taken down.
      Leaver leaver;
      Stage stage;
      CCMenuItem *item = c.make(&leaver);
      item->setPosition(CCPoint(100, 100));
      KesCCMenu *menu = KesCCMenu::create(false, item, nullptr);
      menu->setPosition(CCPoint(0, 0));
      leaver.menu = menu;
      CCLabelTTF *line = CCLabelTTF::create("", "Thonburi", 16);
      if (described) menu->setDescriptionLabel(line);  // no description: the tap confirms at once
      stage.scene->addChild(menu);
      stage.headless.step(kStep);
      tap(stage, 100, 100);
      EXPECT_EQ(leaver.calls, 1) << c.what;
      EXPECT_EQ(menu->getChildrenCount(), 0u) << c.what;
      // One more frame after the removal, so that anything still scheduled for the removed item
      // would run inside the test.
      stage.headless.step(kStep);
    }
  }
  resetSoundHelpers();
  setMenuAudio(nullptr);
}
