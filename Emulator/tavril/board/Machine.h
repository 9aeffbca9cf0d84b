#pragma once

// Machine configuration, machine-level state and player input of the board.
// Process-wide records, used on the emulator thread.

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// Filled by tavril_set_config at every machine start.
struct MachineConfig {
  char setName[16];      // ROM set name, NUL-terminated, at most 15 characters; empty = no set
  int32_t soundEnabled;  // 1: the Z80, the event timers and the audio hand-off run
  int32_t sampleRate;    // host output rate in Hz for the sound chip
  uint8_t portFlag;      // nonzero clears bit 6 of the byte at 0x300001
  int32_t regionCode;    // consulted by the work-RAM word rule only
  int32_t modeFlag;      // status-port layout, fix source at set-up, work-RAM word rule
  int32_t renderPitch;   // pixels per RenderBuffer row
};
extern MachineConfig tavril_config;

constexpr size_t TAVRIL_SET_NAME_MAX = sizeof(MachineConfig::setName) - 1;

// The board's picture: 352 x 256 RGB565 pixels, rows of 352 pixels.
constexpr int TAVRIL_RENDER_WIDTH = 352;
constexpr int TAVRIL_RENDER_HEIGHT = 256;

constexpr size_t TAVRIL_WORK_RAM_BYTES = 0x10000;
constexpr size_t TAVRIL_BACKUP_RAM_BYTES = 0x10000;

// Work RAM: 64 KB of 16-bit words in host byte order (68000 byte a is host
// byte a ^ 1). Backup RAM: 64 KB in the 68000's own byte order. Both live for
// the whole process; machine start clears them.
extern uint16_t tavril_work_ram[TAVRIL_WORK_RAM_BYTES / 2];
extern uint8_t tavril_backup_ram[TAVRIL_BACKUP_RAM_BYTES];
extern uint16_t tavril_render_buffer[TAVRIL_RENDER_WIDTH * TAVRIL_RENDER_HEIGHT];

// Driver flags and counters.
struct MachineState {
  bool audioStarted;        // the host audio stream has been started (set once)
  bool fastForward;         // true while tavril_run_frames runs
  bool machineInitialised;  // a machine has been brought up before
  uint32_t watchdogCounter;  // frames since the last watchdog write (wraps, never overflows)
  int32_t scanline;         // current line of the frame, 0-263 while it runs
};
extern MachineState tavril_machine;

// Buttons as the runtime hands them over: 0 released, 1 pressed.
enum PlayerButton {
  TAVRIL_BUTTON_A = 0,
  TAVRIL_BUTTON_B = 1,
  TAVRIL_BUTTON_C = 2,
  TAVRIL_BUTTON_D = 3,
  TAVRIL_BUTTON_UP = 4,
  TAVRIL_BUTTON_DOWN = 5,
  TAVRIL_BUTTON_LEFT = 6,
  TAVRIL_BUTTON_RIGHT = 7,
  TAVRIL_BUTTON_START = 8,
  TAVRIL_BUTTON_COIN = 9,
  TAVRIL_BUTTON_COUNT = 10,
};

struct PlayerInputs {
  uint8_t buttons[2][TAVRIL_BUTTON_COUNT];  // player 1 then player 2
};
extern PlayerInputs tavril_player_inputs;

// The four active-low ports the 68000 reads; rebuilt at the start of every frame.
struct InputPorts {
  uint8_t player1Port;
  uint8_t player2Port;
  uint8_t statusA;  // coin bits (layout 0); the clock chip's bits are mixed in on read
  uint8_t statusB;  // start bits (and coin bits in layout 1)
};
extern InputPorts tavril_input_ports;

// Held for every frame and around snapshot sections. Non-recursive.
extern pthread_mutex_t tavril_machine_mutex;

// Fill MachineConfig with its defaults. A name that is null, longer than 15
// characters or holds a path separator leaves setName empty (no set).
void tavril_set_config(const char *setName, int sampleRate);

// Rebuild InputPorts from PlayerInputs.
void tavril_update_input_ports();
uint8_t tavril_pack_player_port(const uint8_t *buttons);
