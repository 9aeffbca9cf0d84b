/*
 * Checks the parts of the picture code that need no GL context: the rewrite of shader sources to
 * desktop form, the bytes of the two scanline patterns, and the choice of texture size and program
 * name. The rewrite runs as a parameterized suite in which each case pairs a source with its exact
 * result; the other tests compare against small tables.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <string>

#include "Emulator/picture/PictureShaders.h"

namespace {

struct RewriteCase {
  const char *name;
  std::string source;
  std::string desktop;
};

// Lets gtest print a failing case by its name.
void PrintTo(const RewriteCase &c, std::ostream *os) { *os << c.name; }

class DesktopRewrite : public ::testing::TestWithParam<RewriteCase> {};

// Each marker is searched for separately, so their order doesn't matter. Its first two characters
// become slashes, which keeps the text's length unchanged.
TEST_P(DesktopRewrite, DisablesTheFirstOccurrenceOfEachEmbeddedGlLine) {
  std::string s = GetParam().source;
  picture::toDesktopSource(s);
  EXPECT_EQ(s, GetParam().desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DesktopRewrite,
    ::testing::Values(
        RewriteCase{"Block", "#if GL_ES\nprecision highp float;\n#endif\nvoid main(){}\n",
                    "//f GL_ES\n//ecision highp float;\n//ndif\nvoid main(){}\n"},
        RewriteCase{"OnlyFirstOccurrences",
                    "#if GL_ES\n#endif\n#if GL_ES\nprecision highp float;\n#endif\n",
                    "//f GL_ES\n//ndif\n#if GL_ES\n//ecision highp float;\n#endif\n"},
        RewriteCase{"NoMarkers", "void main() { gl_FragColor = vec4(1.0); }\n",
                    "void main() { gl_FragColor = vec4(1.0); }\n"},
        RewriteCase{"OtherPrecisionKept", "precision mediump float;\n#endif",
                    "precision mediump float;\n//ndif"},
        RewriteCase{"MarkersAtTheVeryEnd", "x#if GL_ES", "x//f GL_ES"},
        RewriteCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The patterns as the table gives them: rows 0 and 3 hold the mode's dark texel in the
// first three columns; rows 1, 2, 4, 5 are shared; everything else is (0, 0).
TEST(ScanlinePatterns, MatchTheTables) {
  using T = std::pair<int, int>;
  const T shared[4][3] = {
      {{255, 0}, {255, 0}, {230, 32}},
      {{255, 0}, {230, 32}, {255, 16}},
      {{230, 32}, {255, 0}, {255, 0}},
      {{255, 0}, {230, 32}, {255, 8}},
  };
  const int sharedRows[4] = {1, 2, 4, 5};
  for (auto [pattern, darkAlpha] : {std::pair{&picture::lightScanlines(), 96},
                                    std::pair{&picture::darkScanlines(), 255}}) {
    SCOPED_TRACE(darkAlpha);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        T expected{0, 0};
        if (column < 3 && (row == 0 || row == 3)) {
          expected = {0, darkAlpha};
        }
        for (int i = 0; i < 4; ++i) {
          if (column < 3 && row == sharedRows[i]) {
            expected = shared[i][column];
          }
        }
        // Each texel takes two bytes, row by row: row 3, column 2 starts at (3 * 8 + 2) * 2 = 52,
        // where the light pattern holds 0 and then 96.
        const size_t at = size_t(row * 8 + column) * 2;
        EXPECT_EQ((T{(*pattern)[at], (*pattern)[at + 1]}), expected)
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST(PictureSizes, TextureSizeRoundsUpToPowersOfTwo) {
  // Exact powers stay as they are, 257 goes up to 512, and 0 gives 1.
  const std::pair<int, int> cases[] = {{304, 512}, {224, 256}, {256, 256}, {257, 512},
                                       {1, 1},     {0, 1},     {2, 2},     {3, 4}};
  for (auto [n, p] : cases) {
    EXPECT_EQ(picture::roundUpToPowerOfTwo(n), p) << n;
  }
}

TEST(PictureSizes, ProgramNamesByScanlineMode) {
  EXPECT_STREQ(picture::programNameForScanlineMode(0), "default");
  EXPECT_STREQ(picture::programNameForScanlineMode(1), "scanline");
  EXPECT_STREQ(picture::programNameForScanlineMode(2), "scanline");
  // Values outside the known modes fall back to the default program.
  EXPECT_STREQ(picture::programNameForScanlineMode(3), "default");
  EXPECT_STREQ(picture::programNameForScanlineMode(-1), "default");
}

}  // namespace
