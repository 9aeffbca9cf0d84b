/*
 * Defines the board's process-wide records and memories, fills the configuration at machine start,
 * and turns button states into port bytes. Once per frame the buttons are packed into active-low
 * ports, which the bus decode then serves to the 68000. The mode flag decides which status port
 * carries the coin bits.
 */
#include "Emulator/tavril/board/Machine.h"

#include <cstring>

MachineConfig tavril_config;
MachineState tavril_machine;
PlayerInputs tavril_player_inputs;
InputPorts tavril_input_ports;

// 16, not less: compilers assume it of an extern array of 16 bytes or more
// and may move one with aligned vector stores.
alignas(16) uint16_t tavril_work_ram[TAVRIL_WORK_RAM_BYTES / 2];
alignas(16) uint8_t tavril_backup_ram[TAVRIL_BACKUP_RAM_BYTES];
alignas(16) uint16_t tavril_render_buffer[TAVRIL_RENDER_WIDTH * TAVRIL_RENDER_HEIGHT];

pthread_mutex_t tavril_machine_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

// Destroys the machine mutex when the process exits.
struct MachineMutexOwner {
  ~MachineMutexOwner() { pthread_mutex_destroy(&tavril_machine_mutex); }
} machineMutexOwner;

// A set name becomes part of a file name: it must fit the field and must not
// lead the path out of the resource folder.
bool validSetName(const char *name) {
  if (!name) return false;
  // Looking one character past the limit is enough to tell a name that is too long, whatever its
  // real length.
  const size_t length = strnlen(name, TAVRIL_SET_NAME_MAX + 1);
  if (length == 0 || length > TAVRIL_SET_NAME_MAX) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '/' || name[i] == '\\') return false;
  }
  return true;
}

}  // namespace

void tavril_set_config(const char *setName, int sampleRate) {
  std::memset(tavril_config.setName, 0, sizeof(tavril_config.setName));
  // The field was cleared first and an accepted name has at most 15 characters, so a terminating
  // NUL always remains.
  if (validSetName(setName)) std::memcpy(tavril_config.setName, setName, std::strlen(setName));
  tavril_config.soundEnabled = 1;
  tavril_config.sampleRate = sampleRate;
  tavril_config.portFlag = 0;
  tavril_config.regionCode = 2;
  tavril_config.modeFlag = 0;
  tavril_config.renderPitch = TAVRIL_RENDER_WIDTH;
}

// A pressed button clears its bit: up with A gives 0xFF less 0x01 and 0x10, which is 0xEE.
// Opposite directions held together cancel out, so the program never sees both at once.
uint8_t tavril_pack_player_port(const uint8_t *buttons) {
  const bool up = buttons[TAVRIL_BUTTON_UP] != 0;
  const bool down = buttons[TAVRIL_BUTTON_DOWN] != 0;
  const bool left = buttons[TAVRIL_BUTTON_LEFT] != 0;
  const bool right = buttons[TAVRIL_BUTTON_RIGHT] != 0;
  uint8_t port = 0xFF;
  if (up && !down) port &= ~0x01;
  if (down && !up) port &= ~0x02;
  if (left && !right) port &= ~0x04;
  if (right && !left) port &= ~0x08;
  if (buttons[TAVRIL_BUTTON_A] != 0) port &= ~0x10;
  if (buttons[TAVRIL_BUTTON_B] != 0) port &= ~0x20;
  if (buttons[TAVRIL_BUTTON_C] != 0) port &= ~0x40;
  if (buttons[TAVRIL_BUTTON_D] != 0) port &= ~0x80;
  return port;
}

void tavril_update_input_ports() {
  const uint8_t *p1 = tavril_player_inputs.buttons[0];
  const uint8_t *p2 = tavril_player_inputs.buttons[1];
  if (tavril_config.modeFlag == 0) {
    // Only bits 0 to 2 are used here, because the sound port read mixes the clock chip's outputs
    // into bits 6 and 7.
    uint8_t a = 0x07;
    if (p1[TAVRIL_BUTTON_COIN] != 0) a &= ~0x01;
    if (p2[TAVRIL_BUTTON_COIN] != 0) a &= ~0x02;
    tavril_input_ports.statusA = a;
    uint8_t b = 0xFF;
    if (p1[TAVRIL_BUTTON_START] != 0) b &= ~0x01;
    if (p2[TAVRIL_BUTTON_START] != 0) b &= ~0x04;
    tavril_input_ports.statusB = b;
  } else if (tavril_config.modeFlag == 1) {
    // This layout puts the coins beside the start buttons and leaves statusA at its former value.
    uint8_t b = 0xFF;
    if (p1[TAVRIL_BUTTON_START] != 0) b &= ~0x01;
    if (p1[TAVRIL_BUTTON_COIN] != 0) b &= ~0x02;
    if (p2[TAVRIL_BUTTON_START] != 0) b &= ~0x04;
    if (p2[TAVRIL_BUTTON_COIN] != 0) b &= ~0x08;
    tavril_input_ports.statusB = b;
  }
  tavril_input_ports.player1Port = tavril_pack_player_port(p1);
  tavril_input_ports.player2Port = tavril_pack_player_port(p2);
}
