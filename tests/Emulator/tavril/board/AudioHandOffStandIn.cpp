#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/tavril_audio.h"

// Stand-in for the audio hand-off in the driver tests while it is not part of
// the board: starting marks the stream started, a frame does nothing.
void tavril_start_audio() { tavril_machine.audioStarted = true; }
void tavril_audio_frame(bool) {}
