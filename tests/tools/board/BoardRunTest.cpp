#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Emulator/tavril/video/GoldenPicture.h"
#include "tools/board/BoardRun.h"
#include "tools/board/Png.h"

namespace {

using board_run::Hold;
using board_run::Options;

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

  uint8_t inputs[20];
  board_run::buttonsForFrame(holds, 9, inputs);
  for (uint8_t b : inputs) EXPECT_EQ(b, 0);
  board_run::buttonsForFrame(holds, 10, inputs);
  EXPECT_EQ(inputs[7], 1);
  EXPECT_EQ(inputs[10], 1);
  board_run::buttonsForFrame(holds, 41, inputs);
  EXPECT_EQ(inputs[7], 0);
}

TEST(BoardRunOptions, BadInputIsRefusedWithAMessage) {
  const char *bad[] = {"right", "10-:right", "a-b:up", "40-10:up", "5:jump", "5:", "5:p3.up", "-3:up"};
  for (const char *text : bad) {
    std::vector<Hold> holds;
    std::string error;
    EXPECT_FALSE(board_run::parseHold(text, holds, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  Options o;
  std::string error;
  const char *tooLong[] = {"tavril-run", "--set", "a-set-name-too-long"};
  EXPECT_FALSE(board_run::parseOptions(3, tooLong, o, error));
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
  EXPECT_EQ(o.shots, (std::vector<int>{3, 30}));
  EXPECT_EQ(o.every, 10);
  EXPECT_EQ(o.wav, "s.wav");
  EXPECT_EQ(board_run::shotPath(o, 7), "o/p_00007.png");
}

// The demo ROM set, written by the build.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavril-run-XXXXXX";
    const char *made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    out = made;
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + out + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", out.c_str());
  }
  Options demo(const std::string &prefix) const {
    Options o;
    o.resources = TAVRIL_DEMO_DIR;
    o.frames = 60;
    o.outDir = out;
    o.prefix = prefix;
    return o;
  }
  static tavril_png::Picture picture(const std::string &path) {
    tavril_png::Picture p;
    EXPECT_TRUE(tavril_png::readRgb565(path, p)) << path;
    return p;
  }
  // Bounding box of the pixels of one colour.
  struct Box {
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
  std::string out;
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
  EXPECT_EQ(p.pixels[163 * 304], 0x0008);
  EXPECT_EQ(p.pixels[164 * 304], 0x0102);
  const Box player = find(p, kPlayerFill);
  EXPECT_EQ(player.x0, 136 + 1);
  EXPECT_EQ(player.y0, 134 + 1);
  EXPECT_NE(log.str().find("frame 60: "), std::string::npos);
}

TEST_F(DemoRun, ScriptedJoystickMovesThePlayer) {
  std::ostringstream log;
  Options still = demo("still");
  ASSERT_EQ(board_run::run(still, log), 0) << log.str();
  Options moved = demo("moved");
  std::string error;
  ASSERT_TRUE(board_run::parseHold("10-40:right", moved.holds, error));
  ASSERT_TRUE(board_run::parseHold("20-30:down", moved.holds, error));
  moved.shots = {30, 60};
  ASSERT_EQ(board_run::run(moved, log), 0) << log.str();

  const Box a = find(picture(board_run::shotPath(still, 60)), kPlayerFill);
  const Box b = find(picture(board_run::shotPath(moved, 60)), kPlayerFill);
  // Right held over frames 10-40 (31 frames), down over 20-30 (11), 2 pixels a frame.
  EXPECT_EQ(b.x0 - a.x0, 62);
  EXPECT_EQ(b.y0 - a.y0, 22);
  EXPECT_EQ(b.x1 - b.x0, a.x1 - a.x0);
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
  // 10 frames of 747 stereo frames, 4 bytes each, after a 44-byte header.
  EXPECT_EQ(size, 44 + 10 * 747 * 4);
}

}  // namespace
