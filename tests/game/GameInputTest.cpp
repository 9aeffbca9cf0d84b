/*
 * Checks how keys and pad readings turn into a word of action bits per player, how pause requests
 * are kept out of those words, and how lost devices are noticed. Keys arrive as single down and up
 * events that applyKey passes to a target, with a held flag carried between calls. A pad is read
 * as a whole: padReading builds the complete word from one snapshot. Device checks are paced by
 * counting visits, so a loss is reported at the next check and not at once.
 */
#include "game/GameInput.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game_input;

namespace {

// The two maps share the codes 27, 33 and 34; their other assigned keys differ, so a key normally
// points to one player. An action without a key holds -1.
ActionMap player1Keys() {
  return {{kUp, 38}, {kDown, 40}, {kLeft, 37}, {kRight, 39}, {kA, 162}, {kB, 160}, {kC, 164}, {kD, -1},
          {kStart, 13}, {kCoin, 53}, {kPause, 27}, {kHd, -1}, {0x40000, 33}, {0x80000, 34}};
}
ActionMap player2Keys() {
  return {{kUp, 69}, {kDown, 68}, {kLeft, 83}, {kRight, 70}, {kA, 66}, {kB, 78}, {kC, 86}, {kD, 71},
          {kStart, 77}, {kCoin, -1}, {kPause, 27}, {kHd, 80}, {0x40000, 33}, {0x80000, 34}};
}

// Records what applyKey asks for and keeps the resulting words. A test sets paused itself to
// choose the answer of gamePaused.
struct Recorder : KeyTarget {
  bool paused = false;
  int pauseRequests = 0;
  std::vector<std::pair<int, int>> controllers;
  uint32_t words[2] = {0, 0};
  void requestPause() override { ++pauseRequests; }
  bool gamePaused() override { return paused; }
  void setCurrentController(int player, int device) override { controllers.emplace_back(player, device); }
  // Players count from 0 here but from 1 in setCurrentController: player 2's key 66 changes
  // words[1] and records controller player 2.
  void setInputBit(int p, uint32_t bit, bool down) override {
    if (down)
      words[p] |= bit;
    else
      words[p] &= ~bit;
  }
};

TEST(KeyboardInput, TheFirstPlayerWhoseMapHoldsTheKeyTakesIt) {
  ActionMap p1 = player1Keys(), p2 = player2Keys();
  p2[kUp] = 38;  // mapped for both: player 1 wins
  const ActionMap *maps[2] = {&p1, &p2};
  // A controllerPlayer of 0 means that no controller call is expected. Key 66 shows the effect of
  // the player count: with 2 or 7 players it sets kA in the second word, with 1 player the second
  // map is not used and nothing changes.
  const struct {
    const char *name;
    int players, key;
    uint32_t word1, word2;
    int controllerPlayer;
  } cases[] = {
      {"arrow for player 1", 2, 40, kDown, 0, 1},
      {"key of both goes to player 1", 2, 38, kUp, 0, 1},
      {"player 2 key with two players", 2, 66, 0, kA, 2},
      {"player 2 key with one player", 1, 66, 0, 0, 0},
      {"player 2 Hd", 2, 80, 0, kHd, 2},
      {"shoulder keys are not looked up", 2, 33, 0, 0, 0},
      {"coin key never reaches the emulator", 2, 53, 0, 0, 0},
      {"unmapped key", 2, 90, 0, 0, 0},
      {"players clamp to two", 7, 66, 0, kA, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    bool held = false;
    applyKey(maps, c.players, c.key, true, held, r);
    EXPECT_EQ(r.words[0], c.word1);
    EXPECT_EQ(r.words[1], c.word2);
    if (c.controllerPlayer) {
      ASSERT_EQ(r.controllers.size(), 1u);
      EXPECT_EQ(r.controllers[0], std::make_pair(c.controllerPlayer, 1));
    } else {
      EXPECT_TRUE(r.controllers.empty());
    }
    // The release goes through the same maps as the press. For keys that were ignored it also
    // checks that letting go sets nothing.
    applyKey(maps, c.players, c.key, false, held, r);
    EXPECT_EQ(r.words[0] | r.words[1], 0u) << "key up clears the bit";
  }
}

TEST(KeyboardInput, WhilePausedTheBitIsSetButTheControllerIsKept) {
  ActionMap p1 = player1Keys();
  // The second map can be null because the call below passes one player.
  const ActionMap *maps[2] = {&p1, nullptr};
  Recorder r;
  r.paused = true;
  bool held = false;
  applyKey(maps, 1, 38, true, held, r);
  EXPECT_EQ(r.words[0], kUp);
  EXPECT_TRUE(r.controllers.empty());
}

TEST(KeyboardInput, EscapeHeldPausesOnceUntilReleased) {
  ActionMap p1 = player1Keys(), p2 = player2Keys();  // both players map Escape
  const ActionMap *maps[2] = {&p1, &p2};
  Recorder r;
  bool held = false;
  // Down, repeats while held, up, down again.
  const struct {
    bool down;
    int requestsAfter;
    bool heldAfter;
  } steps[] = {{true, 1, true}, {true, 1, true}, {true, 1, true}, {false, 1, false}, {true, 2, true}};
  // The same held flag runs through all steps. The first down requests a pause and sets it, the
  // two repeats leave the count at 1, the release clears it, and the next down makes 2. One press
  // gives one request although both maps contain the key.
  for (const auto &s : steps) {
    applyKey(maps, 2, kEscapeKey, s.down, held, r);
    EXPECT_EQ(r.pauseRequests, s.requestsAfter);
    EXPECT_EQ(held, s.heldAfter);
  }
  // Escape leaves no bit in either word, even though both maps assign it to kPause.
  EXPECT_EQ(r.words[0] | r.words[1], 0u);
  // The latch taken at activation (Escape still down from the menu) holds off the pause.
  Recorder fresh;
  bool latched = true;
  // With the flag already true this down is treated like a repeat, so a release has to come before
  // Escape can pause.
  applyKey(maps, 2, kEscapeKey, true, latched, fresh);
  EXPECT_EQ(fresh.pauseRequests, 0);
}

TEST(PadInput, HatsAxesAndButtonsMakeTheWord) {
  // Entries of zero or more are button indices; -10 to -40 are the codes for the four directions,
  // which hats and axes both feed.
  const ActionMap padMap = {{kUp, -10}, {kDown, -20}, {kLeft, -30}, {kRight, -40}, {kA, 0},     {kB, 1},
                            {kC, 2},    {kD, 3},      {kStart, 7},  {kCoin, 5},    {kPause, 6}, {kHd, -1}};
  struct Case {
    const char *name;
    std::vector<uint8_t> hats;
    std::vector<int16_t> axes;
    std::vector<int> pressed;
    int buttonCount;
    uint32_t word;
    bool pause;
  };
  // Hat bits and word bits are numbered differently. Hat 3 is up (1) plus right (2), but the word
  // is 9, from kUp (1) and kRight (8). An axis must pass 10000 in either direction, so 10000
  // itself gives nothing and 10001 gives kRight.
  const Case cases[] = {
      {"idle", {0}, {0, 0}, {}, 12, 0, false},
      {"hat up", {1}, {}, {}, 12, kUp, false},
      {"hat right", {2}, {}, {}, 12, kRight, false},
      {"hat down", {4}, {}, {}, 12, kDown, false},
      {"hat left", {8}, {}, {}, 12, kLeft, false},
      {"hat right-up", {3}, {}, {}, 12, 9, false},
      {"hat right-down", {6}, {}, {}, 12, 10, false},
      {"hat left-up", {9}, {}, {}, 12, 5, false},
      {"hat left-down", {12}, {}, {}, 12, 6, false},
      {"second hat adds", {1, 8}, {}, {}, 12, kUp | kLeft, false},
      {"axis 0 at the threshold", {}, {10000, 0}, {}, 12, 0, false},
      {"axis 0 beyond it", {}, {10001, 0}, {}, 12, kRight, false},
      {"axis 0 left", {}, {-10001, 0}, {}, 12, kLeft, false},
      {"axis 0 left at the threshold", {}, {-10000, 0}, {}, 12, 0, false},
      {"axis 1 down", {}, {0, 20000}, {}, 12, kDown, false},
      {"axis 1 up", {}, {0, -32768}, {}, 12, kUp, false},
      {"further axes ignored", {}, {0, 0, 32767, -32768}, {}, 12, 0, false},
      {"buttons", {}, {}, {0, 2, 7}, 12, kA | kC | kStart, false},
      {"pause button asks for a pause, no bit", {}, {}, {6}, 12, 0, true},
      {"coin button never counts", {}, {}, {5}, 12, 0, false},
      {"button beyond the pad's buttons", {}, {}, {7}, 7, 0, false},
      {"diagonal and button", {6}, {}, {1}, 12, kRight | kDown | kB, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PadState pad;
    pad.hatCount = static_cast<int>(c.hats.size());
    for (size_t i = 0; i < c.hats.size(); ++i) pad.hats[i] = c.hats[i];
    pad.axisCount = static_cast<int>(c.axes.size());
    for (size_t i = 0; i < c.axes.size(); ++i) pad.axes[i] = c.axes[i];
    pad.buttonCount = c.buttonCount;
    // Sets the button even at or beyond buttonCount. The row with button 7 on a pad of 7 buttons
    // relies on this, as only indices 0 to 6 may count there.
    for (int b : c.pressed) pad.buttons[b] = true;
    const PadReading r = padReading(pad, padMap);
    EXPECT_EQ(r.word, c.word);
    EXPECT_EQ(r.pausePressed, c.pause);
    // Checked for each row, since the coin action is mapped to button 5 but must not reach the
    // word.
    EXPECT_EQ(r.word & kCoin, 0u);
  }
}

TEST(PadInput, OwnerOfAPad) {
  // A single player owns any pad, even index 3 with no ids assigned. With two players the index is
  // compared with their ids, the first player wins when both hold the same one, and 0 means that
  // nobody owns the pad.
  const struct {
    int players, index;
    int ids[2];
    int owner;
  } cases[] = {{1, 3, {-1, -1}, 1}, {2, 0, {-1, 0}, 2}, {2, 1, {1, 1}, 1}, {2, 2, {0, 1}, 0}};
  for (const auto &c : cases) EXPECT_EQ(padOwner(c.players, c.index, c.ids), c.owner);
}

TEST(DeviceCheck, RunsOnceEvery121Visits) {
  DeviceCheckCadence cadence;
  std::vector<int> checks;
  // 400 visits are enough for three checks; a fourth would fall on visit 484.
  for (int call = 1; call <= 400; ++call)
    if (cadence.tick()) checks.push_back(call);
  EXPECT_EQ(checks, (std::vector<int>{121, 242, 363}));
}

TEST(DeviceCheck, OnlyAFallingCountDropsInput) {
  int known = 1;
  const struct {
    int count;
    bool dropped;
    int knownAfter;
  } steps[] = {{1, false, 1}, {2, false, 2}, {1, true, 1}, {0, true, 0}, {0, false, 0}, {3, false, 3}};
  for (const auto &s : steps) {
    // The call also stores the new count in known, so each step is compared with the one before
    // it. A fall from 1 to 0 is reported once, and a second 0 is not.
    EXPECT_EQ(deviceCountDropped(known, s.count), s.dropped);
    EXPECT_EQ(known, s.knownAfter);
  }
}

}  // namespace

namespace {

TEST(DeviceCheck, KeyboardsAndDevicesOfTheListing) {
  // Two blocks name the kbd handler, but the power button must not count as a keyboard. The last
  // block has no blank line after it and must still count as a device.
  const char *listing =
      "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\n"
      "N: Name=\"Power Button\"\n"
      "H: Handlers=kbd event0 \n"
      "B: EV=3\n"
      "\n"
      "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
      "N: Name=\"AT Translated Set 2 keyboard\"\n"
      "H: Handlers=sysrq kbd event1 leds \n"
      "B: EV=120013\n"
      "\n"
      "I: Bus=0003 Vendor=046d Product=c52b Version=0111\n"
      "N: Name=\"USB Mouse\"\n"
      "H: Handlers=mouse0 event2 \n"
      "B: EV=17\n";
  const InputDeviceCounts c = countInputDevices(listing);
  EXPECT_EQ(c.devices, 3);
  EXPECT_EQ(c.keyboards, 1);
  EXPECT_EQ(countInputDevices("").devices, 0);
  // A null listing counts as an empty one.
  EXPECT_EQ(countInputDevices(nullptr).devices, 0);
}

TEST(DeviceCheck, UnpluggingClearsOnlyOnACheckVisit) {
  // The watch starts out knowing two pads.
  DeviceWatch watch(2);
  InputDeviceCounts devices{5, 2};
  int firstPadLoss = -1, firstKeyboardLoss = -1;
  for (int call = 1; call <= 300; ++call) {
    const int joysticks = call > 10 ? 1 : 2;  // a pad goes at call 10
    if (call > 130) devices = {4, 1};         // a keyboard goes at call 130
    // The lambda captures devices by reference, so a check sees the listing as it stands on that
    // visit. The missing pad shows from visit 11 and is reported at 121. The keyboard is gone from
    // visit 131, just after that check, and has to wait for 242.
    const DeviceLoss loss = watch.visit(joysticks, [&] { return devices; });
    // Keeps only the first visit that reports the loss.
    if (loss.pad && firstPadLoss < 0) firstPadLoss = call;
    if (loss.keyboard && firstKeyboardLoss < 0) firstKeyboardLoss = call;
  }
  EXPECT_EQ(firstPadLoss, 121) << "within 121 frames";
  EXPECT_EQ(firstKeyboardLoss, 242);
}

}  // namespace
