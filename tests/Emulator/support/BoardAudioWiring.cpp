// Compiled into the test programs that run the board without the emulator
// adapter but listen to its sound: the board's samples go into the runtime's
// audio system, as the adapter wires them.
#include "Emulator/BoardAudio.h"

namespace {

const bool g_wired = [] {
  tavril_set_audio_host(&boardAudioHost());
  return true;
}();

}  // namespace
