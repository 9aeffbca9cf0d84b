#pragma once

// The driver of the emulated board: machine start for a named ROM set, set-up,
// reset of every unit, and the frame schedule of 264 scan lines.
//
// Frame schedule, per line: while sound is enabled the Z80 runs 256 cycles and
// the event timers advance 64 microseconds; then the 68000 runs 768 cycles less
// the previous line's overrun; then the raster check, which may draw pending
// lines and raise interrupt level 2. After the last line: the end-of-frame video
// work, the watchdog, the vertical-blank interrupt (level 1) and, when asked
// for, one frame of sound.

// Brings a machine up for setName (ends the process with -1 when it is null).
void tavril_machine_init(const char *setName, int sampleRate);

// Loads the ROM set and sets the machine up; always true.
bool tavril_machine_setup();

// Resets every unit of the board, the 68000 last.
void tavril_machine_reset();

// Runs one frame under the machine mutex. The first call of the process only
// starts the host audio stream and runs no line.
void tavril_run_frame(bool produceAudio, bool giveAudio);

// Runs n frames without audio and without the title's sound-command hook;
// nothing when n <= 0.
void tavril_run_frames(int n);

// Frames the 68000 may go without a watchdog write before it is reset.
constexpr int kTavrilWatchdogFrames = 7;
constexpr int kTavrilLinesPerFrame = 264;
constexpr int kTavrilM68kCyclesPerLine = 768;
constexpr int kTavrilZ80CyclesPerLine = 256;

class StateStream;

// The snapshot's 68000 section (128 bytes): the registers, the status
// register and the pending level; its reserved bytes carry what a later frame
// depends on (the supervisor stack pointer, interrupt time, the stopped state),
// and an image with zeros there loads as before.
void tavril_cpu_stream_state(StateStream &s);
