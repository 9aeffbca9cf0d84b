#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The board run without a window: start a ROM set from a resource folder, run
// frames with scripted input and write pictures of chosen frames as PNG files.
namespace board_run {

// A button held down by one player over a range of frames (inclusive).
struct Hold {
  int player = 1;  // 1 or 2
  int button = 0;  // PlayerInputs byte: 0-3 A-D, 4-7 up/down/left/right, 8 start, 9 coin
  int first = 1;
  int last = 1;
};

struct Options {
  std::string resources = ".";  // folder that holds "resources/game/"
  std::string set = "brkvey";
  int frames = 60;
  std::vector<Hold> holds;
  std::vector<int> shots;        // frames whose picture is written; empty = the last frame
  int every = 0;                 // also every n-th frame when > 0
  std::string outDir = ".";
  std::string prefix = "frame";
  std::string wav;               // sound of the whole run, when set
};

// Parses "FROM-TO:BUTTON[,BUTTON...]" (or "FRAME:..."); a button is a name
// (a b c d up down left right start coin), optionally prefixed "p1." or "p2.".
bool parseHold(const std::string &text, std::vector<Hold> &out, std::string &error);

// Parses the command line; false with a message on a bad argument.
bool parseOptions(int argc, const char *const *argv, Options &out, std::string &error);

std::string usage();

// The PNG path of frame n.
std::string shotPath(const Options &options, int frame);

// Fills the ten PlayerInputs bytes of both players for frame n.
void buttonsForFrame(const std::vector<Hold> &holds, int frame, uint8_t inputs[20]);

// Boots the set, runs the frames, writes the pictures; returns 0 on success.
// Progress goes to log, errors and warnings to errors. An unknown set, a
// program ROM that is missing or short, an output folder or sound file that
// cannot be written, or a sound longer than a WAV file can hold end the run
// before its first frame (non-zero); other missing or short regions are
// warned about and the run goes on.
int run(const Options &options, std::ostream &log, std::ostream &errors);
int run(const Options &options, std::ostream &log);  // errors to log as well

}  // namespace board_run
