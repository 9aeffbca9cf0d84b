// The board's save state on the demo ROM set: the layout, exact round trips,
// determinism across machines, and loads of corrupt images that must change
// nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/z80/z80.h"

namespace {

using Bytes = std::vector<uint8_t>;
const std::string kDemoFolder = std::string(TAVRIL_BINARY_DIR) + "/demo";

// A title section of our own, to see the seventh section written and read.
uint8_t g_titleBytes[TAVRIL_TITLE_SECTION_BYTES];
// A section writer must move the cursor past its own bytes, since the caller learns from it where
// the section ends; titleRead() steps by the same amount.
void titleWrite(uint8_t **cursor) {
  std::memcpy(*cursor, g_titleBytes, sizeof g_titleBytes);
  *cursor += sizeof g_titleBytes;
}
void titleRead(uint8_t **cursor) {
  std::memcpy(g_titleBytes, *cursor, sizeof g_titleBytes);
  *cursor += sizeof g_titleBytes;
}
TitleHooks makeTitleHooks() {
  TitleHooks h{};
  h.snapshotWrite = titleWrite;
  h.snapshotRead = titleRead;
  return h;
}
// Has static lifetime because tavril_title_hooks keeps a pointer to it for the length of a test.
const TitleHooks kTitleHooks = makeTitleHooks();

// Scripted input: the joystick and buttons change every few frames.
void setInput(int frame) {
  // Starting from all zeros makes the input depend on the frame number alone, so replaying the
  // same frames after a load repeats the same input. Frame 20, for example, has phase 1: player
  // one holds down, player two holds left, and A is up because 20 % 7 is 6.
  std::memset(&tavril_player_inputs, 0, sizeof tavril_player_inputs);
  const int phase = frame / 13;
  tavril_player_inputs.buttons[0][TAVRIL_BUTTON_RIGHT] = phase % 3 == 0;
  tavril_player_inputs.buttons[0][TAVRIL_BUTTON_DOWN] = phase % 4 == 1;
  tavril_player_inputs.buttons[0][TAVRIL_BUTTON_A] = frame % 7 == 0;
  tavril_player_inputs.buttons[1][TAVRIL_BUTTON_LEFT] = phase % 2 == 1;
}

Bytes save(bool compressed = false) {
  Bytes b(TAVRIL_STATE_BUFFER_BYTES);
  // size goes in as the room in the buffer and comes back as the length written, to which the
  // buffer is then cut.
  int size = static_cast<int>(b.size());
  EXPECT_TRUE(tavril_save_state(b.data(), &size, compressed));
  b.resize(static_cast<size_t>(size));
  return b;
}

// Both vectors get one entry per frame, so index i in either is frame from + i of the run.
struct Recording {
  std::vector<Bytes> pictures;
  std::vector<Bytes> samples;
};

// Runs frames [from, to) with the scripted input, keeping each picture and
// each frame's samples.
Recording runFrames(int from, int to) {
  Recording run;
  for (int f = from; f < to; ++f) {
    setInput(f);
    tavril_run_frame(true, false);
    Bytes picture(sizeof tavril_render_buffer);
    // Copied out at once, because the next frame draws into the same buffer.
    std::memcpy(picture.data(), tavril_render_buffer, picture.size());
    run.pictures.push_back(std::move(picture));
    const AudioSystem<short> &audio = audioSystem();
    const auto *s = reinterpret_cast<const uint8_t *>(audio.frameSampleBuffer);
    // Without a sample buffer the range is empty and the frame records no bytes; the factor 2 is
    // the size of a short.
    run.samples.emplace_back(s, s + (s ? audio.nbChannels * audio.samplesPerFrame * 2 : 0));
  }
  return run;
}

// The machine is global to the process, so each test boots it again instead of relying on what an
// earlier test left. The title hooks are installed here, which makes snapshots in these tests
// carry the extra title section unless a test takes the hooks away.
class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kDemoFolder + "/resources/game/brkvey_game_m68k"))
        << "the demo ROM set is built with the target demo_romset";
    previous_ = std::filesystem::current_path();
    // Has to come before boot(), which loads the set through paths relative to the current folder.
    std::filesystem::current_path(kDemoFolder);
    tavril_title_hooks = &kTitleHooks;
    boot();
  }
  void TearDown() override {
    tavril_title_hooks = nullptr;
    std::filesystem::current_path(previous_);
  }
  static void boot() {
    tavril_machine_init("brkvey", 44100);
    tavril_run_frame(false, false);  // the first call of a process only starts audio
  }
  std::filesystem::path previous_;
};

// Pins the image format by absolute offsets, so a field that is moved, resized or reordered fails
// here even when save and load still agree with each other. The title section accounts for the 10
// bytes between 300648 and 300658.
TEST_F(Snapshot, LayoutKeepsItsOffsetsAndSizes) {
  tavril_title_hooks = nullptr;
  EXPECT_EQ(tavril_snapshot_size(), 300648);
  EXPECT_EQ(save().size(), 300648u);
  tavril_title_hooks = &kTitleHooks;
  EXPECT_EQ(tavril_snapshot_size(), 300658);

  runFrames(0, 30);
  // Values whose bytes differ are stored where possible, so a field written at a neighbouring
  // offset or in the other byte order does not compare equal by chance.
  tavril_bus.vectorSource = 1;
  tavril_machine.watchdogCounter = 0x01020304;
  tavril_vram[0] = 0xBEEF;
  tavril_vram[0xFFFF] = 0xCAFE;
  tavril_video.vramAddress = 0x1234;
  tavril_video.vramModulo = 0x8765;
  z80_bank_regs[3] = 0x0F0B;
  for (int i = 0; i < 10; ++i) g_titleBytes[i] = static_cast<uint8_t>(0xA0 + i);
  m68k_set_register(M68K_REG_D0, 0x11223344);
  const Bytes s = save();
  ASSERT_EQ(s.size(), 300658u);
  // Fields are read byte by byte as little-endian, whatever the host. The top byte is widened to
  // uint32_t before the shift, since a value of 0x80 or more shifted by 24 would not fit an int.
  auto at32 = [&](size_t o) { return s[o] | s[o + 1] << 8 | s[o + 2] << 16 | static_cast<uint32_t>(s[o + 3]) << 24; };
  auto at16 = [&](size_t o) { return static_cast<uint16_t>(s[o] | s[o + 1] << 8); };
  EXPECT_EQ(0, std::memcmp(s.data(), tavril_work_ram, 65536));
  EXPECT_EQ(0, std::memcmp(s.data() + 65536, tavril_backup_ram, 65536));
  EXPECT_EQ(at32(131200), 1u);
  EXPECT_EQ(at32(133256), 0x01020304u);
  // Bank registers take two bytes each, so register 3 lies 6 bytes into the array.
  EXPECT_EQ(at16(133268 + 6), 0x0F0B);
  EXPECT_EQ(at16(133288), 0xBEEF);
  // The last video RAM word ends at 133288 + 131072 = 264360, exactly where the raw palette
  // begins.
  EXPECT_EQ(at16(133288 + 2 * 0xFFFF), 0xCAFE);
  EXPECT_EQ(0, std::memcmp(s.data() + 264360, tavril_palette_raw, 16384));
  EXPECT_EQ(0, std::memcmp(s.data() + 280744, tavril_palette_rgb, 16384));
  EXPECT_EQ(at32(297140), 0x1234u);
  EXPECT_EQ(at16(297164), 0x8765);
  EXPECT_EQ(at16(297166), 0);                       // reserved
  EXPECT_EQ(at32(297168), 0x11223344u);             // 68000: D0
  // The sixteen 32-bit data and address registers fill the first 64 bytes of the section, which
  // puts PC right after them.
  EXPECT_EQ(at32(297168 + 64), m68k_state.pc);      // PC
  // The status register is stored in two parts: the system byte in a 16-bit field and the
  // condition codes in a separate 32-bit field.
  EXPECT_EQ(at16(297168 + 68), m68k_get_sr() & 0xFF00);
  EXPECT_EQ(at32(297168 + 76), m68k_get_sr() & 0xFF);
  EXPECT_EQ(s[300648], 0xA0);                       // title section last
  EXPECT_EQ(s[300657], 0xA9);
}

// Measures each section by its own stream function and checks that the sizes add up to the whole.
// A field added to one section without updating its size constant shows up under that section's
// name.
TEST_F(Snapshot, MeasuredSectionsMatchTheLayout) {
  const struct {
    const char *name;
    void (*state)(StateStream &);
    size_t bytes;
  } sections[] = {
      {"machine", tavril_machine_stream_state, TAVRIL_MACHINE_SECTION_BYTES},
      {"68000", tavril_cpu_stream_state, TAVRIL_CPU_SECTION_BYTES},
      {"Z80", z80_stream_state, Z80_STATE_SIZE},
      {"clock", rtc_stream_state, RTC_STATE_BYTES},
      {"sound chip", ym2610_stream_state, YM2610_STATE_SIZE},
      {"event timers", tavril_timers_stream_state, 56},
  };
  size_t total = 0;
  for (const auto &section : sections) {
    EXPECT_EQ(tavril_state_size(section.state), section.bytes) << section.name;
    total += section.bytes;
  }
  EXPECT_EQ(total, size_t(TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE));
  EXPECT_EQ(tavril_measured_snapshot_bytes(), total);
}

TEST_F(Snapshot, SaveLoadSaveGivesTheSameBytes) {
  runFrames(0, 100);
  for (bool compressed : {false, true}) {
    const Bytes first = save(compressed);
    ASSERT_TRUE(tavril_load_state(first.data(), static_cast<int>(first.size()), compressed));
    EXPECT_EQ(save(compressed), first) << (compressed ? "compressed" : "plain");
  }
  // The save knows its room from size, not from the vector. The second call claims 1000 bytes,
  // still far below a plain image, so it must refuse before writing anything into the 100 bytes
  // that really exist.
  Bytes tiny(100);
  int size = 100;
  EXPECT_FALSE(tavril_save_state(tiny.data(), &size, true));
  size = 1000;
  EXPECT_FALSE(tavril_save_state(tiny.data(), &size, false)) << "a plain save checks its buffer";
}

// Records 60 frames after a save, then loads that save into a machine with a different past and
// replays the same 60 frames. State missing from the image would keep its value from the other run
// and show as a different picture, sample or final save.
TEST_F(Snapshot, LoadedMachineRunsExactlyAsTheOneThatSaved) {
  for (int n : {1, 37, 120}) {
    boot();
    runFrames(0, n);
    const Bytes atN = save();
    const bool stopped = m68k_state.stop_state != 0;
    const bool pending = m68k_state.irq_pending != 0;
    const Recording expected = runFrames(n, n + 60);
    const Bytes expectedEnd = save();

    // Another machine that ran something else first.
    boot();
    for (int f = 0; f < 77; ++f) {
      // Sets every input byte to 1, unlike the script, so this run moves away from the saved one.
      std::memset(&tavril_player_inputs, 1, sizeof tavril_player_inputs);
      tavril_run_frame(true, false);
    }
    ASSERT_TRUE(tavril_load_state(atN.data(), static_cast<int>(atN.size()), false));
    EXPECT_EQ(m68k_state.stop_state != 0, stopped);
    EXPECT_EQ(m68k_state.irq_pending != 0, pending);
    const Recording actual = runFrames(n, n + 60);
    ASSERT_EQ(actual.pictures.size(), expected.pictures.size());
    for (size_t i = 0; i < actual.pictures.size(); ++i) {
      // Stops at the first frame that differs, as the later ones would most likely differ for the
      // same reason.
      ASSERT_EQ(actual.pictures[i], expected.pictures[i]) << "picture of frame " << n + i;
      ASSERT_EQ(actual.samples[i], expected.samples[i]) << "samples of frame " << n + i;
    }
    EXPECT_EQ(save(), expectedEnd) << "saved at frame " << n;
  }
}

TEST_F(Snapshot, UserModeStackPointersAndStoppedStateSurviveALoad) {
  runFrames(0, 10);
  const Bytes base = save();
  // A CPU in user mode, stopped, with an interrupt waiting and cycles owed.
  m68k_set_register(M68K_REG_ISP, 0x10F000);
  // Clears the supervisor bit, 0x2000, so the write to A7 that follows lands in the user stack
  // pointer. The supervisor pointer was set before through its own name; swapping these steps
  // would change which stack A7 means.
  m68k_set_register(M68K_REG_SR, 0x0004);
  m68k_set_register(M68K_REG_A7, 0x10E000);
  m68k_state.stop_state = 1;
  m68k_state.irq_cycles = 44;
  m68k_state.irq_pending = 1 << 8;
  const Bytes s = save();
  // Loading the older state first wipes the values set above, so they can be right afterwards only
  // if the second load brings them back.
  ASSERT_TRUE(tavril_load_state(base.data(), static_cast<int>(base.size()), false));
  ASSERT_TRUE(tavril_load_state(s.data(), static_cast<int>(s.size()), false));
  EXPECT_EQ(m68k_get_register(&m68k_state, M68K_REG_SR) & 0x2000, 0u);
  EXPECT_EQ(m68k_get_register(&m68k_state, M68K_REG_USP), 0x10E000u);
  EXPECT_EQ(m68k_get_register(&m68k_state, M68K_REG_ISP), 0x10F000u);
  EXPECT_EQ(m68k_state.stop_state, 1u);
  EXPECT_EQ(m68k_state.irq_cycles, 44u);
  EXPECT_EQ(m68k_state.irq_pending, 1u << 8);
  EXPECT_EQ(save(), s);
}

// The good image is from frame 50 while the machine has moved on to frame 60. A refused load that
// had already copied part of its image would therefore leave a mix that differs from before.
TEST_F(Snapshot, CorruptImagesAreRefusedAndChangeNothing) {
  runFrames(0, 50);
  const Bytes good = save();
  Bytes compressedGood(TAVRIL_STATE_BUFFER_BYTES);
  int compressedSize = static_cast<int>(compressedGood.size());
  ASSERT_TRUE(tavril_save_state(compressedGood.data(), &compressedSize, true));
  compressedGood.resize(static_cast<size_t>(compressedSize));
  runFrames(50, 60);
  const Bytes before = save();

  auto patched = [&](size_t offset, uint32_t value) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  Bytes shortImage(good.begin(), good.end() - 1);
  Bytes longImage = good;
  longImage.push_back(0);
  Bytes badStream = compressedGood;
  // One changed byte in the middle leaves the length and the zlib header intact, so the damage
  // must be found while inflating.
  badStream[badStream.size() / 2] ^= 0x55;
  Bytes truncatedStream(compressedGood.begin(), compressedGood.begin() + compressedGood.size() / 2);
  // A valid stream that inflates to 300,000 bytes.
  Bytes shortInflated(320000);
  // compress2() reads the buffer's room from this variable and replaces it with the compressed
  // length.
  uLongf shortInflatedSize = shortInflated.size();
  const Bytes zeros(300000);
  ASSERT_EQ(compress2(shortInflated.data(), &shortInflatedSize, zeros.data(), zeros.size(), 1), Z_OK);
  shortInflated.resize(shortInflatedSize);
  // A fixed seed gives the same noise on each run. The noise has the length of a good image, so
  // the plain load must refuse it for its contents.
  std::mt19937 rng(5);
  Bytes noise(good.size());
  for (uint8_t &b : noise) b = static_cast<uint8_t>(rng());

  struct Case {
    const char *name;
    Bytes bytes;
    bool compressed;
  };
  // Most patches sit just past a limit, such as 0x10000 for a 16-bit address or 0x100001, one
  // above a megabyte. 0x80000000 is itself a multiple of a megabyte, so that case can be refused
  // for its sign alone. The clock offset steps over the 128 bytes of the 68000 section and the
  // 2120 of the Z80 section.
  const Case cases[] = {
      {"one byte short", shortImage, false},
      {"one byte long", longImage, false},
      {"empty", Bytes{}, false},
      {"VRAM address above 0xFFFF", patched(297140, 0x10000), false},
      {"negative VRAM address", patched(297140, 0xFFFFFFFF), false},
      {"palette bank 2", [&] { Bytes b = good; b[297128] = 2; return b; }(), false},
      {"bank offset not on a megabyte", patched(133264, 0x100001), false},
      {"negative bank offset", patched(133264, 0x80000000u), false},
      {"scan line 265", patched(133276, 265), false},
      {"clock bit index 65", patched(297168 + 128 + 2120 + 48, 65), false},
      {"corrupt stream", badStream, true},
      {"truncated stream", truncatedStream, true},
      {"inflates short", shortInflated, true},
      {"random bytes", noise, false},
      {"random bytes as a stream", noise, true},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(tavril_load_state(c.bytes.data(), static_cast<int>(c.bytes.size()), c.compressed)) << c.name;
    ASSERT_EQ(save(), before) << c.name << " changed the machine";
  }
  // A good stream is still accepted after all the refusals, and takes the machine back to frame
  // 50.
  EXPECT_TRUE(tavril_load_state(compressedGood.data(), static_cast<int>(compressedGood.size()), true));
  EXPECT_EQ(save(), good);
}

// Compressed saves and loads on two threads at once: each builds its image
// in the board's scratch area, and neither sees the other's bytes there. The
// loads switch the machine between two states, so every save must give one
// of the two whole.
TEST_F(Snapshot, CompressedSavesAndLoadsOnTwoThreadsKeepTheirImagesApart) {
  auto compressedSave = [] {
    Bytes b(TAVRIL_STATE_BUFFER_BYTES);
    int size = static_cast<int>(b.size());
    EXPECT_TRUE(tavril_save_state(b.data(), &size, true));
    b.resize(static_cast<size_t>(size));
    return b;
  };
  runFrames(0, 20);
  const Bytes first = save(), firstStream = compressedSave();
  runFrames(20, 80);
  const Bytes second = save(), secondStream = compressedSave();
  // The two states must differ, or a save that mixed their bytes could not be told from a whole
  // one.
  ASSERT_NE(first, second);

  std::atomic<int> badSaves{0}, badLoads{0};
  std::thread saver([&] {
    Bytes out(TAVRIL_STATE_BUFFER_BYTES), inflated(TAVRIL_STATE_BUFFER_BYTES);
    for (int i = 0; i < 60; ++i) {
      int size = static_cast<int>(out.size());
      uLongf n = inflated.size();
      // The stream is inflated with zlib directly instead of being loaded, so checking it does not
      // touch the machine the other thread is switching.
      const bool ok = tavril_save_state(out.data(), &size, true) &&
                      uncompress(inflated.data(), &n, out.data(), static_cast<uLong>(size)) == Z_OK;
      // A failed save or inflate leaves an empty vector, which matches neither state and is
      // counted as bad. The vector is grown again below because uncompress() needs the full room
      // next time.
      inflated.resize(ok ? n : 0);
      if (inflated != first && inflated != second) ++badSaves;
      inflated.resize(TAVRIL_STATE_BUFFER_BYTES);
    }
  });
  // The last pass has i = 59, which is odd, so the machine ends in the second state; the final
  // check depends on that.
  for (int i = 0; i < 60; ++i) {
    const Bytes &stream = i % 2 ? secondStream : firstStream;
    if (!tavril_load_state(stream.data(), static_cast<int>(stream.size()), true)) ++badLoads;
  }
  saver.join();
  EXPECT_EQ(badSaves.load(), 0);
  EXPECT_EQ(badLoads.load(), 0);
  EXPECT_EQ(save(), second);
}

TEST_F(Snapshot, SuspendAndResumeRunOnAsIfNothingHappened) {
  runFrames(0, 40);
  const Bytes at40 = save();
  const Recording expected = runFrames(40, 80);
  // Goes back to frame 40, since recording the expected frames ran the machine on to frame 80.
  ASSERT_TRUE(tavril_load_state(at40.data(), static_cast<int>(at40.size()), false));

  tavril_suspend();
  EXPECT_TRUE(tavril_is_suspended());
  EXPECT_STREQ(tavril_config.setName, "brkvey");
  // Had this frame run, the save after the resume would no longer equal at40.
  tavril_run_frame(true, false);  // runs nothing while suspended
  tavril_resume();
  EXPECT_FALSE(tavril_is_suspended());
  EXPECT_EQ(save(), at40);
  const Recording actual = runFrames(40, 80);
  EXPECT_EQ(actual.pictures, expected.pictures);
  EXPECT_EQ(actual.samples, expected.samples);
}

}  // namespace
