// The key configuration's working copy: captures, displaced bindings, reset,
// autofire, differences and what saving stores.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/settings/KeyConfigModel.h"

namespace {

constexpr int kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8, kA = 0x100, kB = 0x200, kC = 0x400,
              kStart = 0x1000, kPause = 0x4000;
constexpr int kKb = KeyConfigModel::kKeyboard, kPad = KeyConfigModel::kPad;
// Rows of the screen by action.
constexpr int kRowFire = 5, kRowJump = 6, kRowBomb = 7, kRowStart = 8, kRowUp = 2, kRowPause = 4;

// Player 1: arrows, A S D fire/jump/bomb, Enter start, P pause; player 2:
// I K J L, 1 2 3, 4 start, 5 pause. Pads: buttons 0 1 2 for fire/jump/bomb,
// 7 start, 6 pause.
KeyConfigModel::Mapping defaults() {
  KeyConfigModel::Mapping m;
  m[0][0] = {{kUp, 38}, {kDown, 40}, {kLeft, 37}, {kRight, 39}, {kA, 65}, {kB, 83}, {kC, 68}, {kStart, 13}, {kPause, 80}};
  m[1][0] = {{kUp, 73}, {kDown, 75}, {kLeft, 74}, {kRight, 76}, {kA, 49}, {kB, 50}, {kC, 51}, {kStart, 52}, {kPause, 53}};
  for (int p = 0; p < 2; ++p)
    m[p][1] = {{kUp, -10}, {kDown, -20}, {kLeft, -30}, {kRight, -40}, {kA, 0}, {kB, 1}, {kC, 2}, {kStart, 7}, {kPause, 6}};
  return m;
}

struct KeyCase {
  const char *name;
  int player;
  int row;
  int device;
  int code;
  bool named;
  KeyConfigModel::Capture result;
  int boundPlayer;  // whose row action takes the code (-1: nothing changes)
  int displacedAction;
  int displacedPlayer;
  int displacedCode;
};

class KeyCaptureTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCaptureTest, CapturesAKey) {
  const KeyCase &c = GetParam();
  KeyConfigModel::Mapping stored = defaults();
  // Player 1's fire moved from its default A to Q, so A is free again.
  stored[0][0][kA] = 81;
  // Player 1's jump default S is taken by player 1's bomb.
  stored[0][0][kC] = 83;
  stored[0][0][kB] = 70;
  KeyConfigModel model(c.player, stored, defaults(), false);
  const KeyConfigModel::Mapping before = stored;
  const KeyConfigModel::Outcome out = model.captureKey(c.row, c.device, c.code, c.named);
  EXPECT_EQ(out.result, c.result);
  EXPECT_EQ(out.displacedAction, c.displacedAction);
  EXPECT_EQ(out.displacedPlayer, c.displacedPlayer);
  const int action = KeyConfigModel::rows()[c.row].action;
  if (c.boundPlayer < 0) {
    for (int p = 0; p < 2; ++p)
      for (const auto &[a, code] : before[p][0]) {
        EXPECT_EQ(model.code(p, kKb, a), code) << p << " " << a;
      }
  } else {
    EXPECT_EQ(model.code(c.boundPlayer, kKb, action), c.code);
  }
  if (c.displacedAction >= 0) {
    EXPECT_EQ(model.code(c.displacedPlayer, kKb, c.displacedAction), c.displacedCode);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCaptureTest,
    ::testing::Values(
        KeyCase{"EscapeCancels", 1, kRowFire, kKb, 27, true, KeyConfigModel::Capture::Cancelled, -1, -1, -1, 0},
        KeyCase{"EscapeCancelsAPadCapture", 1, kRowFire, kPad, 27, true, KeyConfigModel::Capture::Cancelled, -1, -1, -1, 0},
        KeyCase{"KeyWithoutNameRefused", 1, kRowFire, kKb, 255, false, KeyConfigModel::Capture::Refused, -1, -1, -1, 0},
        KeyCase{"KeysIgnoredOnThePad", 1, kRowFire, kPad, 71, true, KeyConfigModel::Capture::Refused, -1, -1, -1, 0},
        KeyCase{"FreeKeyBound", 1, kRowFire, kKb, 71, true, KeyConfigModel::Capture::Bound, 0, -1, -1, 0},
        KeyCase{"OtherPlayersSameActionChangesNothing", 1, kRowFire, kKb, 49, true, KeyConfigModel::Capture::Unchanged, -1, -1, -1, 0},
        KeyCase{"OwnKeyAgainChangesNothing", 1, kRowFire, kKb, 81, true, KeyConfigModel::Capture::Unchanged, -1, -1, -1, 0},
        // Jump takes fire's Q: fire goes back to its free default A.
        KeyCase{"HolderGoesToItsFreeDefault", 1, kRowJump, kKb, 81, true, KeyConfigModel::Capture::Bound, 0, kA, 0, 65},
        // Fire takes bomb's S: bomb's default D is free.
        KeyCase{"HolderDefaultFree", 1, kRowFire, kKb, 83, true, KeyConfigModel::Capture::Bound, 0, kC, 0, 68},
        // Start takes jump's F: jump's default S is bomb's, so jump holds no key.
        KeyCase{"HolderDefaultTakenGivesNone", 1, kRowStart, kKb, 70, true, KeyConfigModel::Capture::Bound, 0, kB, 0, KeyConfigModel::kNoKey},
        // Player 1's fire takes player 2's jump key, which is also that binding's default: none.
        KeyCase{"OtherPlayersKeyMovesTheirBinding", 1, kRowFire, kKb, 50, true, KeyConfigModel::Capture::Bound, 0, kB, 1, KeyConfigModel::kNoKey},
        KeyCase{"OtherPlayersStartToPlayer2Up", 2, kRowUp, kKb, 13, true, KeyConfigModel::Capture::Bound, 1, kStart, 0, KeyConfigModel::kNoKey}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(KeyConfigModel, RowsOutsideTheTableTakeNothing) {
  KeyConfigModel model(1, defaults(), defaults(), false);
  // Escape is the one reserved key; during a capture it cancels instead.
  EXPECT_FALSE(ControlsMapping::isCodeAllowed(kKb, 27));
  EXPECT_EQ(model.capturePad(-1, 3).result, KeyConfigModel::Capture::Refused);
  EXPECT_EQ(model.captureKey(-1, kKb, 71, true).result, KeyConfigModel::Capture::Refused);
  EXPECT_EQ(model.captureKey(KeyConfigModel::kRows, kKb, 71, true).result, KeyConfigModel::Capture::Refused);
}

TEST(KeyConfigModel, PadCaptureMovesTheHolderToItsDefaultOrNone) {
  KeyConfigModel::Mapping stored = defaults();
  stored[0][1][kA] = 4;  // fire on 4, so fire's default 0 is free
  KeyConfigModel model(1, stored, defaults(), false);
  // Jump takes fire's 4: fire back to 0.
  KeyConfigModel::Outcome out = model.capturePad(kRowJump, 4);
  EXPECT_EQ(out.result, KeyConfigModel::Capture::Bound);
  EXPECT_EQ(out.displacedAction, kA);
  EXPECT_EQ(model.code(0, kPad, kB), 4);
  EXPECT_EQ(model.code(0, kPad, kA), 0);
  // Bomb takes fire's 0: fire's default 0 is now bomb's, so fire has none.
  out = model.capturePad(kRowBomb, 0);
  EXPECT_EQ(model.code(0, kPad, kC), 0);
  EXPECT_EQ(model.code(0, kPad, kA), -1);
  // The same button again: nothing is displaced; the other player is untouched.
  out = model.capturePad(kRowBomb, 0);
  EXPECT_EQ(out.displacedAction, -1);
  EXPECT_EQ(model.code(1, kPad, kA), 0);
}

TEST(KeyConfigModel, DeviceRules) {
  for (int row = 0; row < KeyConfigModel::kRows; ++row) {
    EXPECT_EQ(KeyConfigModel::rowEnabled(row, kKb), row != kRowPause) << row;
    EXPECT_EQ(KeyConfigModel::rowEnabled(row, kPad), row >= 4) << row;
  }
  EXPECT_FALSE(KeyConfigModel::rowEnabled(-1, kKb));
  EXPECT_FALSE(KeyConfigModel::rowEnabled(9, kPad));
}

TEST(KeyConfigModel, ResetRestoresBothDevicesAndAutofireOfThePlayerOnly) {
  KeyConfigModel::Mapping stored = defaults();
  stored[0][0][kA] = 81;
  stored[0][1][kA] = 9;
  stored[1][0][kA] = 71;
  KeyConfigModel model(1, stored, defaults(), true);
  model.resetToDefaults();
  EXPECT_EQ(model.code(0, kKb, kA), 65);
  EXPECT_EQ(model.code(0, kPad, kA), 0);
  EXPECT_EQ(model.code(1, kKb, kA), 71);
  EXPECT_FALSE(model.autofire());
  EXPECT_TRUE(model.differs());
}

TEST(KeyConfigModel, DiffersAndDiscard) {
  KeyConfigModel model(2, defaults(), defaults(), false);
  EXPECT_FALSE(model.differs());
  model.toggleAutofire();
  EXPECT_TRUE(model.differs());
  model.toggleAutofire();
  EXPECT_FALSE(model.differs());
  // Player 2 takes player 1's fire key: both players' copies move.
  model.captureKey(kRowJump, kKb, 65, true);
  EXPECT_TRUE(model.differs());
  EXPECT_EQ(model.code(0, kKb, kA), KeyConfigModel::kNoKey);
  model.discard();
  EXPECT_FALSE(model.differs());
  EXPECT_EQ(model.code(0, kKb, kA), 65);
  EXPECT_EQ(model.code(1, kKb, kB), 50);
}

TEST(KeyConfigModel, SavingStoresTheOtherPlayersDisplacedBinding) {
  KeyConfigModel model(1, defaults(), defaults(), false);
  model.captureKey(kRowFire, kKb, 50, true);  // player 2's jump key
  const std::vector<KeyConfigModel::Write> writes = model.writes();
  auto has = [&](int p, int d, int a, int code) {
    return std::any_of(writes.begin(), writes.end(), [&](const KeyConfigModel::Write &w) {
      return w.playerIndex == p && w.device == d && w.action == a && w.code == code;
    });
  };
  // Every row of player 1 on both devices.
  EXPECT_TRUE(has(0, kKb, kA, 50));
  EXPECT_TRUE(has(0, kPad, kStart, 7));
  for (const KeyConfigModel::Row &r : KeyConfigModel::rows()) {
    EXPECT_TRUE(has(0, kKb, r.action, model.code(0, kKb, r.action)));
    EXPECT_TRUE(has(0, kPad, r.action, model.code(0, kPad, r.action)));
  }
  // Player 2's jump lost the key; nothing else of player 2 is written.
  EXPECT_TRUE(has(1, kKb, kB, KeyConfigModel::kNoKey));
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const KeyConfigModel::Write &w) { return w.playerIndex == 1; }), 1);
  EXPECT_EQ(writes.size(), 2u * KeyConfigModel::kRows + 1u);
}

TEST(KeyConfigModel, FindActionSearchesPlayer1ThenPlayer2InBitOrder) {
  KeyConfigModel::Mapping stored = defaults();
  stored[0][0][kC] = 65;  // A on fire (0x100) and bomb (0x400) of player 1
  stored[1][0][kUp] = 65;
  KeyConfigModel model(1, stored, defaults(), false);
  EXPECT_EQ(model.findActionForKeyboardCode(65), std::make_pair(kA, 0));
  EXPECT_EQ(model.findActionForKeyboardCode(73), std::make_pair(-1, -1));
  EXPECT_EQ(model.findActionForKeyboardCode(75), std::make_pair(kDown, 1));
  EXPECT_EQ(model.findActionForPadCode(1, 7), kStart);
  EXPECT_EQ(model.findActionForPadCode(2, 7), -1);
}

TEST(KeyConfigModel, UpperLabelLeavesUtf8Alone) {
  EXPECT_EQ(toUpperLabel("left shift "), "LEFT SHIFT ");
  EXPECT_EQ(toUpperLabel("bouton 3 \xc3\xa9"), "BOUTON 3 \xc3\xa9");
  EXPECT_EQ(toUpperLabel(""), "");
}

}  // namespace

#include "game/settings/VideoModes.h"

namespace {

TEST(VideoModeList, ParsesSizesAndSkipsMalformedItems) {
  const struct {
    const char *text;
    std::vector<std::pair<int, int>> sizes;
  } cases[] = {
      {"800x600,1024x768", {{800, 600}, {1024, 768}}},
      {"", {}},
      {"800x600,,x,12x,x34,-5x4,0x600,1024x768", {{800, 600}, {1024, 768}}},
      {"1e3x600,800x600x2,99999x99999,100000x5", {{99999, 99999}}},
      {"1280X720,1280x720 ", {}},
  };
  for (const auto &c : cases) {
    const std::vector<DisplayMode> modes = parseModeList(c.text);
    ASSERT_EQ(modes.size(), c.sizes.size()) << c.text;
    for (size_t i = 0; i < modes.size(); ++i) {
      EXPECT_EQ(modes[i].width, c.sizes[i].first) << c.text;
      EXPECT_EQ(modes[i].height, c.sizes[i].second) << c.text;
    }
  }
  std::string many;
  for (int i = 0; i < 300; ++i) many += "800x600,";
  EXPECT_EQ(parseModeList(many).size(), 256u);
}

}  // namespace
