/*
 * Checks the board runner from its command line down to the files it writes. The first tests call
 * the option and hold parsers directly; the fixture's tests fill an Options, pass it to run and
 * judge the result by exit status, stream text, pictures and sound. The demo settings come from
 * one helper, and a test changes just the fields it is about. Output goes to a temporary folder
 * owned by the fixture, so a test reads back what its own runs left there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Emulator/tavril/video/GoldenPicture.h"
#include "tools/board/BoardRun.h"
#include "tools/board/Png.h"
#include "tests/support/TempFolder.h"

namespace {

using board_run::Hold;
using board_run::Options;

// One call appends one Hold per button and leaves earlier entries in place, so the two calls give
// 2 + 1 = 3. A button without a player prefix belongs to player 1, and a single frame number is a
// range that starts and ends there.
TEST(BoardRunOptions, HoldsNameButtonsPlayersAndFrameRanges) {
  std::vector<Hold> holds;
  std::string error;
  ASSERT_TRUE(board_run::parseHold("10-40:right,p2.a", holds, error)) << error;
  ASSERT_TRUE(board_run::parseHold("7:coin", holds, error)) << error;
  ASSERT_EQ(holds.size(), 3u);
  EXPECT_EQ(holds[0].player, 1);
  EXPECT_EQ(holds[0].button, 7);
  EXPECT_EQ(holds[0].first, 10);
  EXPECT_EQ(holds[0].last, 40);
  EXPECT_EQ(holds[1].player, 2);
  EXPECT_EQ(holds[1].button, 0);
  EXPECT_EQ(holds[2].first, 7);
  EXPECT_EQ(holds[2].last, 7);
  EXPECT_EQ(holds[2].button, 9);

  // Player 1's buttons start at slot 0 and player 2's at slot 10, so player 2's button 0 is slot
  // 10. The array starts uninitialised, so buttonsForFrame has to write the idle slots too.
  uint8_t inputs[20];
  // Frame 9 falls between the two holds: after 7-7 and just before 10-40.
  board_run::buttonsForFrame(holds, 9, inputs);
  for (uint8_t b : inputs) EXPECT_EQ(b, 0);
  board_run::buttonsForFrame(holds, 10, inputs);
  EXPECT_EQ(inputs[7], 1);
  EXPECT_EQ(inputs[10], 1);
  // Slot 7 still holds 1 from frame 10, so this also shows that released buttons are cleared. The
  // last frame of a range is held; 41 is the first one free.
  board_run::buttonsForFrame(holds, 41, inputs);
  EXPECT_EQ(inputs[7], 0);
}

TEST(BoardRunOptions, BadInputIsRefusedWithAMessage) {
  // In order: no range, no end, letters for numbers, a reversed range, an unknown button, no
  // button, a third player and a negative start.
  const char *bad[] = {"right", "10-:right", "a-b:up", "40-10:up", "5:jump", "5:", "5:p3.up", "-3:up"};
  for (const char *text : bad) {
    // Fresh for each text, so a message left by one case cannot satisfy the check of the next.
    std::vector<Hold> holds;
    std::string error;
    EXPECT_FALSE(board_run::parseHold(text, holds, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  Options o;
  std::string error;
  const char *tooLong[] = {"tavril-run", "--set", "a-set-name-too-long"};
  EXPECT_FALSE(board_run::parseOptions(3, tooLong, o, error));
  // shotPath puts the prefix straight after the output folder and a slash, so this one would name
  // a picture outside that folder.
  const char *prefix[] = {"tavril-run", "--prefix", "../x"};
  EXPECT_FALSE(board_run::parseOptions(3, prefix, o, error));
  const char *frames[] = {"tavril-run", "--frames", "-1"};
  EXPECT_FALSE(board_run::parseOptions(3, frames, o, error));
}

TEST(BoardRunOptions, CommandLineFillsTheOptions) {
  const char *argv[] = {"tavril-run", "--resources", "r", "--set", "brkvey", "--frames", "30", "--input",
                        "1-5:up",     "--shot",      "3", "--shot", "30",    "--every",  "10", "--out",
                        "o",          "--prefix",    "p", "--wav",  "s.wav"};
  Options o;
  std::string error;
  ASSERT_TRUE(board_run::parseOptions(int(sizeof argv / sizeof *argv), argv, o, error)) << error;
  EXPECT_EQ(o.resources, "r");
  EXPECT_EQ(o.frames, 30);
  EXPECT_EQ(o.holds.size(), 1u);
  // A repeated --shot adds to the list in the order given.
  EXPECT_EQ(o.shots, (std::vector<int>{3, 30}));
  EXPECT_EQ(o.every, 10);
  EXPECT_EQ(o.wav, "s.wav");
  // The frame number is padded with zeros to five digits, which keeps file names in frame order
  // when sorted.
  EXPECT_EQ(board_run::shotPath(o, 7), "o/p_00007.png");
}

// The demo ROM set, written by the build.
class DemoRun : public ::testing::Test {
 protected:
  // Names no shots, yet tests read frame 60 from such runs: they rely on a run saving its last
  // frame unasked.
  Options demo(const std::string &prefix) const {
    Options o;
    o.resources = TAVRIL_DEMO_DIR;
    o.frames = 60;
    o.outDir = out;
    o.prefix = prefix;
    return o;
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. After a failed read the caller still gets a Picture and carries on.
  static tavril_png::Picture picture(const std::string &path) {
    tavril_png::Picture p;
    EXPECT_TRUE(tavril_png::readRgb565(path, p)) << path;
    return p;
  }
  // Bounding box of the pixels of one colour.
  struct Box {
    // Starts inside out, so the first matching pixel sets all four edges. A colour that is absent
    // leaves x1 and y1 at -1, below x0 and y0.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  static Box find(const tavril_png::Picture &p, uint16_t colour) {
    Box b;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.pixels[size_t(y) * p.width + x] == colour) {
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    return b;
  }
  // A copy of the demo set's region files under out/<name>/resources/game/.
  std::string copyOfTheDemoSet(const std::string &name) const {
    const std::string game = out + "/" + name + "/resources/game/";
    // The star stands outside the quotes so that the shell expands it, while the quoted parts may
    // contain spaces. The copy is what tests rename or damage, which leaves the build's demo set
    // as it was.
    const std::string cmd = "mkdir -p '" + game + "' && cp '" + TAVRIL_DEMO_DIR + "/resources/game/'brkvey_* '" + game + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return game;
  }
  // Reads up to most bytes; a file that cannot be opened gives an empty vector, the same as an
  // empty file.
  static std::vector<uint8_t> bytesOf(const std::string &path, size_t most = SIZE_MAX) {
    std::vector<uint8_t> b;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    // An int, because EOF must stay distinct from the byte 0xFF.
    int c;
    while (b.size() < most && (c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
    std::fclose(f);
    return b;
  }
  // Must be declared before out: members are initialised in declaration order, and out takes its
  // value from folder.
  filetest::TempFolder folder;
  const std::string out = folder.bare();
};

// The player's fill colour: palette 6, entry 15 (raw 0x0FFA).
constexpr uint16_t kPlayerFill = uint16_t((15 * 2) << 11 | (15 * 2) << 6 | (10 * 2));

TEST_F(DemoRun, FrameAfterBootMatchesTheGoldenPicture) {
  std::ostringstream log;
  Options o = demo("demo");
  ASSERT_EQ(board_run::run(o, log), 0) << log.str();
  const tavril_png::Picture p = picture(board_run::shotPath(o, 60));
  ASSERT_EQ(p.width, 304);
  ASSERT_EQ(p.height, 224);
  EXPECT_TRUE(matchesGolden("demo_frame_60", p.pixels.data(), 304, 224, 304));
  // Hand-checked pixels: the background (raw 0x0004) above the raster split
  // on scan line 200 (window row 164), raw 0x0021 from there on, and the player
  // where the program starts it (x 144 -> window column 136, row 150 -> window row 134).
  EXPECT_EQ(p.pixels[0], 0x0008);
  // Column 0 of the last row above the split; the next check is one row lower. Raw 0x0021 has
  // green 2 and blue 1, which double to 4 << 6 | 2 = 0x0102.
  EXPECT_EQ(p.pixels[163 * 304], 0x0008);
  EXPECT_EQ(p.pixels[164 * 304], 0x0102);
  const Box player = find(p, kPlayerFill);
  // The fill colour begins one pixel in from the player's corner on both axes.
  EXPECT_EQ(player.x0, 136 + 1);
  EXPECT_EQ(player.y0, 134 + 1);
  EXPECT_NE(log.str().find("frame 60: "), std::string::npos);
}

// Compares a run with input against one without, so the distances do not depend on where the
// program starts the player.
TEST_F(DemoRun, ScriptedJoystickMovesThePlayer) {
  std::ostringstream log;
  Options still = demo("still");
  ASSERT_EQ(board_run::run(still, log), 0) << log.str();
  Options moved = demo("moved");
  std::string error;
  ASSERT_TRUE(board_run::parseHold("10-40:right", moved.holds, error));
  ASSERT_TRUE(board_run::parseHold("20-30:down", moved.holds, error));
  // Frame 30 is saved as well, to catch the player on the way.
  moved.shots = {30, 60};
  ASSERT_EQ(board_run::run(moved, log), 0) << log.str();

  const Box a = find(picture(board_run::shotPath(still, 60)), kPlayerFill);
  const Box b = find(picture(board_run::shotPath(moved, 60)), kPlayerFill);
  // Right held over frames 10-40 (31 frames), down over 20-30 (11), 2 pixels a frame.
  EXPECT_EQ(b.x0 - a.x0, 62);
  EXPECT_EQ(b.y0 - a.y0, 22);
  // An unchanged width shows that the whole box moved, with no part cut off at an edge.
  EXPECT_EQ(b.x1 - b.x0, a.x1 - a.x0);
  // Only the order is checked here: by frame 30 the player has left its start and has ten more
  // frames of right to come.
  const Box mid = find(picture(board_run::shotPath(moved, 30)), kPlayerFill);
  EXPECT_GT(mid.x0, a.x0);
  EXPECT_LT(mid.x0, b.x0);
  const tavril_png::Picture p = picture(board_run::shotPath(moved, 60));
  EXPECT_TRUE(matchesGolden("demo_frame_60_moved", p.pixels.data(), 304, 224, 304));
}

TEST_F(DemoRun, MissingRomSetIsReportedAndNothingRuns) {
  std::ostringstream log;
  Options o = demo("none");
  o.resources = out;  // no resources/game/ here
  // Without a separate error stream, the message is looked for in the log.
  EXPECT_EQ(board_run::run(o, log), 1);
  EXPECT_NE(log.str().find("no ROM set"), std::string::npos);
}

TEST_F(DemoRun, SoundOfTheRunGoesToAWaveFile) {
  std::ostringstream log;
  Options o = demo("sound");
  o.frames = 10;
  o.wav = out + "/run.wav";
  ASSERT_EQ(board_run::run(o, log), 0) << log.str();
  FILE *f = std::fopen(o.wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  // 10 frames of 747 stereo frames, 4 bytes each, after a 44-byte header
  // whose two sizes tell the same.
  EXPECT_EQ(size, 44 + 10 * 747 * 4);
  const std::vector<uint8_t> header = bytesOf(o.wav, 44);
  // Puts a 32-bit value together from its lowest byte up, the byte order of RIFF files. The offset
  // may be at most 40, as header holds 44 bytes.
  auto u32 = [&](size_t at) {
    return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
           uint32_t(header[at + 3]) << 24;
  };
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8-byte start: the file is 44 + 29880 = 29924 bytes, so this
  // field reads 29916 and the data size 29880.
  EXPECT_EQ(u32(4), uint32_t(size - 8));
  EXPECT_EQ(std::string(header.begin() + 36, header.begin() + 40), "data");
  EXPECT_EQ(u32(40), uint32_t(size - 44));
  EXPECT_EQ(u32(24), 44100u);
}

// A set name the board does not know is refused (on the error stream, with a
// non-zero status) even when files of that name are there.
TEST_F(DemoRun, UnknownSetIsRefusedOnTheErrorStream) {
  const std::string game = copyOfTheDemoSet("other");
  // Renaming both program ROMs gives the unknown name files of its own, so the refusal must come
  // from the name and not from a missing file.
  for (const char *region : {"bios_m68k", "game_m68k"})
    ASSERT_EQ(std::rename((game + "brkvey_" + region).c_str(), (game + "other_" + region).c_str()), 0);
  std::ostringstream log, errors;
  Options o = demo("other");
  o.resources = out + "/other";
  o.set = "other";
  EXPECT_NE(board_run::run(o, log, errors), 0);
  EXPECT_NE(errors.str().find("unknown set \"other\""), std::string::npos) << errors.str();
  EXPECT_EQ(log.str(), "");
}

// Regions that are missing or cut short are named: a warning where the run
// can go on without them, an error (and no run) for a program ROM.
TEST_F(DemoRun, MissingAndShortRegionsAreNamed) {
  // The numbers follow from the kept bytes: 8000 / 128 is 62.5 blocks, and 4 usage bytes at four
  // tiles a byte cover 16 tiles.
  const struct {
    const char *region;
    long keep;  // bytes kept of the file; -1 removes it
    int status;
    const char *message;
  } cases[] = {
      {"adpcm", -1, 0, "warning: brkvey_adpcm is missing or empty"},
      {"game_z80", 0, 0, "warning: brkvey_game_z80 is missing or empty"},
      {"zoom_table", 1000, 0, "warning: brkvey_zoom_table is short: 1000 bytes, at least 65536 bytes expected"},
      {"tiles", 8000, 0, "warning: brkvey_tiles is short: 8000 bytes is not a whole number of 128 bytes blocks"},
      {"spr_usage", 4, 0, "warning: brkvey_spr_usage is short: it covers 16 of 64 sprite tiles"},
      {"game_m68k", 100, 1, "error: brkvey_game_m68k is short: 100 bytes, at least 128 bytes expected"},
      {"bios_m68k", 0, 1, "error: brkvey_bios_m68k is missing or empty"},
  };
  // Numbers a new copy for each case, so damage done for one region does not reach the next.
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.region);
    const std::string name = "set" + std::to_string(n++);
    const std::string game = copyOfTheDemoSet(name);
    const std::string file = game + "brkvey_" + c.region;
    // Also proves that the demo set has a region of this name; a misspelt one would stop the test
    // here.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    if (c.keep >= 0) {
      // Read from the build's folder, as the copy has just been removed.
      const std::vector<uint8_t> whole = bytesOf(std::string(TAVRIL_DEMO_DIR) + "/resources/game/brkvey_" + c.region);
      FILE *f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      // keep must not exceed the size of the region, since that many bytes are read from whole.
      // With 0 an empty file is left.
      std::fwrite(whole.data(), 1, size_t(c.keep), f);
      std::fclose(f);
    }
    std::ostringstream log, errors;
    Options o = demo(name);
    o.resources = out + "/" + name;
    o.frames = 2;
    EXPECT_EQ(board_run::run(o, log, errors), c.status);
    EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
    // The line for the last frame must appear exactly when the run is expected to succeed.
    EXPECT_EQ(log.str().find("frame 2: ") != std::string::npos, c.status == 0) << log.str();
  }
}

// Output that cannot be written is found before the first frame runs.
TEST_F(DemoRun, OutputThatCannotBeWrittenIsFoundBeforeTheRun) {
  // An ordinary file, used below where a folder is needed.
  const std::string aFile = out + "/a-file";
  FILE *f = std::fopen(aFile.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const struct {
    const char *what;
    std::string outDir, wav;
    const char *message;
  } cases[] = {
      {"pictures into a file", aFile, "", "is not a folder"},
      {"pictures under a file", aFile + "/pictures", "", "cannot create the folder"},
      {"sound into a missing folder", out, out + "/missing/run.wav", "cannot write"},
      {"sound onto a folder", out, out, "cannot write"},
  };
  for (const auto &c : cases) {
    std::ostringstream log, errors;
    Options o = demo("early");
    o.frames = 100000;  // found at once, not after the run
    o.outDir = c.outDir;
    o.wav = c.wav;
    EXPECT_EQ(board_run::run(o, log, errors), 1) << c.what;
    EXPECT_NE(errors.str().find(c.message), std::string::npos) << c.what << ": " << errors.str();
    EXPECT_EQ(log.str().find("frame "), std::string::npos) << c.what;
  }
}

// The sample count of a WAV file is 32-bit: a run whose sound would pass it
// is refused before it starts, and leaves no file.
TEST_F(DemoRun, SoundLongerThanAWaveFileCanHoldIsRefused) {
  std::ostringstream log, errors;
  Options o = demo("long");
  // At 747 * 4 = 2988 bytes a frame this comes to about 3 * 10^12 bytes, far beyond 32 bits.
  o.frames = 999999999;
  o.wav = out + "/long.wav";
  EXPECT_EQ(board_run::run(o, log, errors), 1);
  EXPECT_NE(errors.str().find("passes the 4 GB a WAV file can hold"), std::string::npos) << errors.str();
  EXPECT_EQ(std::fopen(o.wav.c_str(), "rb"), nullptr);
}

}  // namespace
