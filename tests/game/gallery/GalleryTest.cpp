// The gallery screen in the headless director: locks, the share unlocked,
// the page of the last illustration, the all-unlocked achievement, the
// navigation grid with its arrows and back, and a missing thumbnail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cocos2DX/common/Navigation.h"
#include "game/BKVGallery.h"
#include "game/BKVillustrationFullScreen.h"
#include "online/BKVLeaderboard.h"
#include "online/SaveRecords.h"
#include "tests/game/gallery/GalleryTestSupport.h"
#include "tests/online/MemorySaveRecords.h"

USING_NS_CC;

namespace {

using gallerytest::GalleryTest;

struct RecordingService : AchievementService {
  bool signedIn() override { return true; }
  void setAchievement(const char *key) override { keys.push_back(key); }
  void storeStatsAndAchievements() override {}
  std::vector<std::string> keys;
};

BKVGallery *openGallery(GalleryTest &t) {
  BKVGallery *g = BKVGallery::create();
  if (!g) return nullptr;
  return t.show(g);
}

TEST_F(GalleryTest, LocksComeFromTheAchievementsFile) {
  setIllustrationLockSource(nullptr);
  // Achievements 0 and 3 own illustrations 0-1 and 28-29.
  BitRecord bits{};
  setBit(bits, 0);
  setBit(bits, 3);
  ASSERT_TRUE(saveRecords().writeBitRecord("achievements", bits));
  buildAchievementList();
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < kIllustrationCount; ++i) {
    const bool open = i == 0 || i == 1 || i == 28 || i == 29;
    EXPECT_EQ(g->thumbnail(i).locked, !open) << "illustration " << i;
  }
  EXPECT_STREQ(g->thumbnail(28).image, "thumb_29.jpg");
  EXPECT_EQ(g->unlockedCount(), 4);
}

TEST_F(GalleryTest, WithoutAnAchievementListEverythingIsLocked) {
  setIllustrationLockSource(nullptr);
  clearAchievementList();
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->unlockedCount(), 0);
}

TEST_F(GalleryTest, ThePercentLabelUsesIntegerDivision) {
  const struct {
    int unlocked;
    const char *label;
  } cases[] = {{0, " 0 % "}, {1, " 2 % "}, {18, " 50 % "}, {36, " 100 % "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.unlocked);
    std::set<int> open;
    for (int i = 0; i < c.unlocked; ++i) open.insert(i);
    setUnlocked(open);
    BKVGallery *g = openGallery(*this);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->percentLabel(), nullptr);
    EXPECT_STREQ(g->percentLabel()->getString(), c.label);
    EXPECT_EQ(storedInt("nbIllustrationsUnlocked"), c.unlocked);
  }
}

TEST_F(GalleryTest, NothingUnlockedShowsPlaceholdersThatDoNothing) {
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  director.clearSceneChanges();
  g->onValidate();  // entry 0, a placeholder without a selector
  director.stepFrames(3);
  EXPECT_TRUE(director.sceneChanges().empty());
}

TEST_F(GalleryTest, AllUnlockedRaisesTheGalleryAchievementOnce) {
  MemorySaveRecords files;
  RecordingService service;
  buildAchievementList(AchievementContext{&service, &files, nullptr});
  setAll();
  ASSERT_NE(openGallery(*this), nullptr);
  ASSERT_NE(openGallery(*this), nullptr);
  EXPECT_EQ(service.keys, (std::vector<std::string>{"BKV_027"}));
  EXPECT_FALSE(achievementList[BKVGallery::kAllIllustrationsAchievement]->locked);
}

TEST_F(GalleryTest, TagThirtyOpensPageThreeOnIllustrationThirty) {
  setAll();
  setInt("tag", 30);
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->currentPage(), 3);
  EXPECT_STREQ(g->pageLabel()->getString(), " 3 / 3 ");
  EXPECT_FALSE(g->rightArrow()->isVisible());
  EXPECT_TRUE(g->leftArrow()->isVisible());
  EXPECT_EQ(g->getCursorEntry(0), 30);
  EXPECT_STREQ(g->thumbnail(30).image, "thumb_31.jpg");
  EXPECT_FLOAT_EQ(g->pageMenu(2)->getPositionX(), 0.0f);
  EXPECT_LT(g->pageMenu(0)->getPositionX(), 0.0f) << "earlier pages lie off to the left";
}

TEST_F(GalleryTest, AnOutOfRangeTagIsClamped) {
  setAll();
  const struct {
    int stored;
    int entry;
    int page;
  } cases[] = {{-5, 0, 1}, {36, 35, 3}, {1000, 35, 3}, {-2147483647, 0, 1}, {11, 11, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    setInt("tag", c.stored);
    BKVGallery *g = openGallery(*this);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getCursorEntry(0), c.entry);
    EXPECT_EQ(g->currentPage(), c.page);
    g->onDown();  // the grid still leads somewhere inside the table
    EXPECT_GE(g->getCursorEntry(0), 0);
    EXPECT_LT(g->getCursorEntry(0), BKVGallery::kEntryCount);
  }
}

TEST_F(GalleryTest, NavigationFollowsTheTable) {
  setAll();
  setInt("tag", 0);
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  enum Move { U, D, L, R };
  const struct {
    int from;
    Move move;
    int to;
    int page;
  } steps[] = {
      {0, U, 38, 1},   // top row up: back
      {38, D, 0, 1},   // back down into page 1
      {0, D, 4, 1},    {4, D, 8, 1},  {8, D, 38, 1},  // bottom row down: back
      {38, U, 8, 1},   // back up: the bottom row of page 1
      {0, L, 0, 1},    // page 1: the left arrow is hidden, nothing moves
      {3, R, 12, 2},   // right from the last column turns the page
      {12, L, 3, 1},   // and left from the first column turns it back
      {3, R, 12, 2},   // again to page 2
      {15, R, 24, 3},  // page 2 to 3
      {38, U, 32, 3},  // back leads into page 3's grid
      {27, R, 27, 3},  // page 3: the right arrow is hidden
      {24, L, 15, 2},  // page 3 back to page 2
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(testing::Message() << s.from << " move " << s.move);
    g->selectEntry(s.from, 0, false);
    switch (s.move) {
      case U: g->onUp(); break;
      case D: g->onDown(); break;
      case L: g->onLeft(); break;
      case R: g->onRight(); break;
    }
    EXPECT_EQ(g->getCursorEntry(0), s.to);
    EXPECT_EQ(g->currentPage(), s.page);
    director.advance(0.6f);  // the page slide ends
  }
  // The page menus slid: page 2 at the origin, the others off screen.
  EXPECT_FLOAT_EQ(g->pageMenu(1)->getPositionX(), 0.0f);
  EXPECT_STREQ(g->pageLabel()->getString(), " 2 / 3 ");
}

TEST_F(GalleryTest, PageLinksFollowThePageShown) {
  setAll();
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  const struct {
    int page;
    int left[2], right[2], back[2];
  } rows[] = {{1, {-1, -1}, {3, 0}, {8, 0}}, {2, {37, 12}, {15, 36}, {20, 12}}, {3, {27, 24}, {-1, -1}, {32, 24}}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.page);
    g->updatePageLabel(r.page);
    EXPECT_EQ(g->entry(36).left, r.left[0]);
    EXPECT_EQ(g->entry(36).right, r.left[1]);
    EXPECT_EQ(g->entry(37).left, r.right[0]);
    EXPECT_EQ(g->entry(37).right, r.right[1]);
    EXPECT_EQ(g->entry(38).up, r.back[0]);
    EXPECT_EQ(g->entry(38).down, r.back[1]);
    EXPECT_EQ(g->entry(36).up, 38);
    EXPECT_EQ(g->entry(37).down, 38);
  }
  g->updatePageLabel(4);  // any other page changes nothing
  EXPECT_EQ(g->currentPage(), 3);
}

TEST_F(GalleryTest, BackGoesToTheMainMenu) {
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  director.clearSceneChanges();
  sounds().clear();
  g->onBack();
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(director.sceneChanges().back().className, "CCTransitionMoveInB");
  EXPECT_EQ(sounds(), (std::vector<std::string>{"resources/sounds/brkvey_preselect.wav"}));
  EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstLaunch", true));
}

TEST_F(GalleryTest, AnUnlockedThumbnailOpensTheViewer) {
  setUnlocked({5});
  setInt("tag", 5);
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  director.clearSceneChanges();
  g->onValidate();
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(director.sceneChanges().back().className, "CCTransitionFade");
  EXPECT_EQ(lastScene(), "BKVillustrationFullScreen");
  EXPECT_EQ(storedInt("tag"), 5);
}

// A resource folder like the kit's, with the files whose names start with
// one of `leftOut` (in "menus" and "backgrounds") taken away.
struct MirroredKit : GalleryTest {
  filetest::TempFolder mirror;
  bool mirrorWithout(std::vector<std::string> leftOut) {
    namespace fs = std::filesystem;
    const fs::path kit = TAVRIL_BINARY_DIR "/bin/resources";
    if (!fs::exists(kit / "menus")) return false;
    const fs::path root = mirror.path();
    auto kept = [&](const fs::path &p) {
      for (const std::string &l : leftOut)
        if (p.filename().string().rfind(l, 0) == 0) return false;
      return true;
    };
    for (const auto &e : fs::directory_iterator(kit)) {
      const std::string name = e.path().filename().string();
      if (name == "menus" || name == "backgrounds") {
        fs::create_directory(root / name);
        for (const auto &f : fs::directory_iterator(e.path()))
          if (kept(f.path())) fs::create_symlink(f.path(), root / name / f.path().filename());
      } else {
        fs::create_directory_symlink(e.path(), root / name);
      }
    }
    CCFileUtils::sharedFileUtils()->setSearchPaths({root.string() + "/"});
    return true;
  }
};

struct MissingThumbnail : MirroredKit {
  void SetUp() override {
    MirroredKit::SetUp();
    if (!mirrorWithout({"thumb_2.jpg"})) GTEST_SKIP() << "the resource kit is not built";
  }
};

using MissingBackground = MirroredKit;

TEST_F(MissingBackground, TheScreenIsNotMade) {
  if (!mirrorWithout({"bg_gallery", "bg_empty", "bg_leaderboard"})) GTEST_SKIP() << "the resource kit is not built";
  EXPECT_EQ(BKVGallery::create(), nullptr);
  EXPECT_EQ(BKVillustrationFullScreen::create(), nullptr);
  EXPECT_EQ(BKVLeaderboard::create(), nullptr);
}

TEST_F(MissingThumbnail, IsSkipped) {
  setAll();
  BKVGallery *g = openGallery(*this);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->thumbnail(1).item, nullptr);
  EXPECT_EQ(g->entry(1).item, nullptr);
  EXPECT_NE(g->thumbnail(2).item, nullptr);
  EXPECT_EQ(g->pageMenu(0)->getChildrenCount(), 11u);
  // The grid keeps its shape: the empty cell highlights nothing and opens
  // nothing, and the next move goes on past it.
  g->selectEntry(0, 0, false);
  g->onRight();
  director.clearSceneChanges();
  g->onValidate();
  director.stepFrames(2);
  EXPECT_TRUE(director.sceneChanges().empty());
  g->onRight();
  EXPECT_EQ(g->getCursorEntry(0), 2);
}

}  // namespace
