#include <gtest/gtest.h>

#include "Emulator/AudioSystem.h"

namespace {

// Linking the SDL_mixer back end is enough for it to be the process-wide audio system, even
// in a program that never names it.
TEST(AudioBackEndLink, LinkedBackEndIsTheProcessWideObject) {
  EXPECT_EQ(dynamic_cast<HeadlessAudioSystem<short> *>(&audioSystem()), nullptr);
}

}  // namespace
