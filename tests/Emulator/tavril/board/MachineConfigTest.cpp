/*
 * Checks how the board stores its configuration and turns pressed buttons into the bytes the 68000
 * reads. The tests share global board records, so the fixture resets them before each test, and
 * the tests then write inputs directly and look at the packed ports. Port bits are active low: a
 * pressed button clears its bit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Emulator/tavril/board/Machine.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

class MachineConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { resetBoard(); }
};

TEST_F(MachineConfigTest, ConfigurationDefaults) {
  // Both flags start non-zero, so the zeros expected below prove that tavril_set_config writes
  // them.
  tavril_config.portFlag = 1;
  tavril_config.modeFlag = 1;
  tavril_set_config("brkvey", 44100);
  EXPECT_STREQ(tavril_config.setName, "brkvey");
  EXPECT_EQ(tavril_config.soundEnabled, 1);
  EXPECT_EQ(tavril_config.sampleRate, 44100);
  EXPECT_EQ(tavril_config.portFlag, 0);
  EXPECT_EQ(tavril_config.regionCode, 2);
  EXPECT_EQ(tavril_config.modeFlag, 0);
  EXPECT_EQ(tavril_config.renderPitch, 352);
}

// A name that is null, empty, too long or holds a path separator must leave an empty set name. The
// name becomes part of a ROM file name, so a separator would lead to another folder.
TEST_F(MachineConfigTest, SetNamesThatAreNoSet) {
  const std::string fifteen(15, 'a');
  const std::string sixteen(16, 'a');
  const struct {
    const char *name;
    const char *stored;
  } cases[] = {
      {fifteen.c_str(), fifteen.c_str()},  // fills the field exactly
      {sixteen.c_str(), ""},               // does not fit
      {"../brkvey", ""},                   // path separators
      {"game/brkvey", ""},
      {"game\\brkvey", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto &c : cases) {
    // The old name is put back before each case, so a refused name has to clear the field and not
    // merely leave it alone.
    std::strcpy(tavril_config.setName, "old");
    tavril_set_config(c.name, 44100);
    EXPECT_STREQ(tavril_config.setName, c.stored) << (c.name ? c.name : "(null)");
    // Fifteen characters take indexes 0 to 14, which leaves index 15 for the terminator.
    EXPECT_EQ(tavril_config.setName[15], '\0');
  }
}

struct PortCase {
  const char *pressed;  // letters: A B C D u d l r
  uint8_t port;
};

// From bit 0 upwards the port holds up, down, left, right, A, B, C, D. For "udl" up and down
// cancel and left clears bit 2, so 0xFF becomes 0xFB. With everything pressed, all four directions
// cancel and the buttons clear the high half, giving 0x0F.
TEST_F(MachineConfigTest, PlayerPortPacking) {
  const PortCase cases[] = {
      {"", 0xFF},    {"u", 0xFE},   {"d", 0xFD},  {"l", 0xFB},   {"r", 0xF7},
      {"ud", 0xFF},  // opposite directions cancel
      {"lr", 0xFF},  {"udl", 0xFB}, {"A", 0xEF},  {"B", 0xDF},   {"C", 0xBF},
      {"D", 0x7F},   {"ABCD", 0x0F}, {"uldrABCD", 0x00 | 0x0F},
  };
  for (const PortCase &c : cases) {
    uint8_t buttons[TAVRIL_BUTTON_COUNT] = {};
    for (const char *p = c.pressed; *p; ++p) {
      switch (*p) {
        case 'A': buttons[TAVRIL_BUTTON_A] = 1; break;
        case 'B': buttons[TAVRIL_BUTTON_B] = 1; break;
        case 'C': buttons[TAVRIL_BUTTON_C] = 1; break;
        case 'D': buttons[TAVRIL_BUTTON_D] = 1; break;
        case 'u': buttons[TAVRIL_BUTTON_UP] = 1; break;
        case 'd': buttons[TAVRIL_BUTTON_DOWN] = 1; break;
        case 'l': buttons[TAVRIL_BUTTON_LEFT] = 1; break;
        case 'r': buttons[TAVRIL_BUTTON_RIGHT] = 1; break;
      }
    }
    EXPECT_EQ(tavril_pack_player_port(buttons), c.port) << c.pressed;
  }
}

// With modeFlag 0, the coins clear bits 0 and 1 of statusA, which idles at 0x07, and the starts
// clear bits 0 and 2 of statusB. Both starts together give 0xFF - 0x01 - 0x04 = 0xFA.
TEST_F(MachineConfigTest, StatusBytesLayoutZero) {
  tavril_set_config("brkvey", 44100);
  const struct {
    uint8_t coin1, coin2, start1, start2;
    uint8_t statusA, statusB;
  } cases[] = {
      {0, 0, 0, 0, 0x07, 0xFF}, {1, 0, 0, 0, 0x06, 0xFF}, {0, 1, 0, 0, 0x05, 0xFF},
      {1, 1, 0, 0, 0x04, 0xFF}, {0, 0, 1, 0, 0x07, 0xFE}, {0, 0, 0, 1, 0x07, 0xFB},
      {0, 0, 1, 1, 0x07, 0xFA},
  };
  for (const auto &c : cases) {
    // All four inputs are written in every case, so nothing stays pressed from the case before.
    tavril_player_inputs.buttons[0][TAVRIL_BUTTON_COIN] = c.coin1;
    tavril_player_inputs.buttons[1][TAVRIL_BUTTON_COIN] = c.coin2;
    tavril_player_inputs.buttons[0][TAVRIL_BUTTON_START] = c.start1;
    tavril_player_inputs.buttons[1][TAVRIL_BUTTON_START] = c.start2;
    tavril_update_input_ports();
    EXPECT_EQ(tavril_input_ports.statusA, c.statusA);
    EXPECT_EQ(tavril_input_ports.statusB, c.statusB);
  }
}

TEST_F(MachineConfigTest, StatusBytesLayoutOneKeepsStatusA) {
  tavril_set_config("brkvey", 44100);
  tavril_config.modeFlag = 1;
  // A marker value that the update must not touch in this layout, even with a coin pressed.
  tavril_input_ports.statusA = 0x5A;
  tavril_player_inputs.buttons[0][TAVRIL_BUTTON_COIN] = 1;
  tavril_player_inputs.buttons[1][TAVRIL_BUTTON_START] = 1;
  tavril_player_inputs.buttons[1][TAVRIL_BUTTON_RIGHT] = 1;
  tavril_update_input_ports();
  EXPECT_EQ(tavril_input_ports.statusA, 0x5A);
  // The coin and the start together clear bits 1 and 2, which gives 0xF9.
  EXPECT_EQ(tavril_input_ports.statusB, 0xFF & ~0x02 & ~0x04);
  // Player 1 pressed only the coin, which has no bit in the player port. Player 2's right clears
  // bit 3 of the other port.
  EXPECT_EQ(tavril_input_ports.player1Port, 0xFF);
  EXPECT_EQ(tavril_input_ports.player2Port, 0xF7);
}

}  // namespace
