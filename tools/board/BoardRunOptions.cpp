/*
 * Turns the command line into an Options value, then answers questions a run asks of it: which
 * buttons are down at a frame and what path a picture gets. parseOptions walks the arguments once
 * and hands each --input value to parseHold, which appends one Hold per button named;
 * buttonsForFrame searches that list afresh for a given frame. The parsers return false with a
 * message in error, and an empty message marks a request for help rather than a mistake.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/board/BoardRun.h"

namespace board_run {
namespace {

// The index of a name here becomes Hold::button and so the byte set in the player's inputs;
// reordering the table changes which button is pressed.
const char *const kButtonNames[10] = {"a", "b", "c", "d", "up", "down", "left", "right", "start", "coin"};

// Only digits pass, so a sign or a space is refused. Nine digits at most keep the value at or
// below 999999999, which a 32-bit int holds, so atoi cannot overflow.
bool parseInt(const std::string &s, int &out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::atoi(s.c_str());
  return true;
}

}  // namespace

bool parseHold(const std::string &text, std::vector<Hold> &out, std::string &error) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    error = "input \"" + text + "\": expected FROM-TO:BUTTONS";
    return false;
  }
  const std::string range = text.substr(0, colon);
  int first = 0, last = 0;
  const size_t dash = range.find('-');
  // Without a dash the whole text is one frame; with one, both halves must be numbers, so "5-"
  // fails on its empty second half.
  if (dash == std::string::npos ? !parseInt(range, first) : !parseInt(range.substr(0, dash), first) ||
                                                                 !parseInt(range.substr(dash + 1), last)) {
    error = "input \"" + text + "\": bad frame range";
    return false;
  }
  if (dash == std::string::npos) last = first;
  if (last < first) {
    error = "input \"" + text + "\": the range ends before it starts";
    return false;
  }
  std::stringstream names(text.substr(colon + 1));
  std::string name;
  bool any = false;
  while (std::getline(names, name, ',')) {
    // "10-20:a,p2.start" yields two holds over frames 10 to 20: player 1 button 0 and player 2
    // button 8.
    Hold h;
    h.first = first;
    h.last = last;
    if (name.rfind("p1.", 0) == 0 || name.rfind("p2.", 0) == 0) {
      // The prefix test has already fixed this character as '1' or '2'; a bare name keeps Hold's
      // default, player 1.
      h.player = name[1] - '0';
      name = name.substr(3);
    }
    h.button = -1;
    for (int b = 0; b < 10; ++b)
      if (name == kButtonNames[b]) h.button = b;
    if (h.button < 0) {
      error = "input \"" + text + "\": unknown button \"" + name + "\"";
      return false;
    }
    out.push_back(h);
    any = true;
  }
  // Nothing after the colon, as in "5:", gives getline no name to return, so the loop never ran.
  if (!any) {
    error = "input \"" + text + "\": no button given";
    return false;
  }
  return true;
}

std::string usage() {
  return "usage: tavril-run [options]\n"
         "  --resources DIR   folder that holds resources/game/ (default .)\n"
         "  --set NAME        ROM set name (default brkvey)\n"
         "  --frames N        frames to run after the boot (default 60)\n"
         "  --input HOLD      hold buttons: FROM-TO:BUTTON[,BUTTON...], buttons\n"
         "                    a b c d up down left right start coin, optionally p1./p2.\n"
         "  --shot N          write the picture of frame N (repeatable; default: last frame)\n"
         "  --every N         also write every N-th frame\n"
         "  --out DIR         folder for the pictures (default .)\n"
         "  --prefix NAME     picture file names NAME_%05d.png (default frame)\n"
         "  --wav PATH        write the run's sound as a WAV file\n";
}

bool parseOptions(int argc, const char *const *argv, Options &out, std::string &error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances the loop's own i, so the value is not read again as an option. It is taken as it
    // stands, even when it begins with a dash.
    auto value = [&](std::string &v) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      error = "";
      return false;
    } else if (arg == "--resources") {
      if (!value(out.resources)) return false;
    } else if (arg == "--set") {
      if (!value(out.set)) return false;
      if (out.set.empty() || out.set.size() > 15) {
        error = "--set: a set name has 1 to 15 characters";
        return false;
      }
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!parseInt(v, out.frames)) {
        error = "--frames: not a frame count: " + v;
        return false;
      }
    } else if (arg == "--input") {
      if (!value(v) || !parseHold(v, out.holds, error)) return false;
    } else if (arg == "--shot") {
      int n = 0;
      if (!value(v)) return false;
      if (!parseInt(v, n)) {
        error = "--shot: not a frame number: " + v;
        return false;
      }
      // --shot and --input add to their lists when repeated; for the other options that take a
      // value the last one wins.
      out.shots.push_back(n);
    } else if (arg == "--every") {
      if (!value(v)) return false;
      if (!parseInt(v, out.every)) {
        error = "--every: not a frame count: " + v;
        return false;
      }
    } else if (arg == "--out") {
      if (!value(out.outDir)) return false;
    } else if (arg == "--prefix") {
      if (!value(out.prefix)) return false;
      // shotPath joins the prefix straight to the folder, so a slash would send pictures outside
      // the folder that run prepares and checks.
      if (out.prefix.empty() || out.prefix.find('/') != std::string::npos) {
        error = "--prefix: a plain file name is expected";
        return false;
      }
    } else if (arg == "--wav") {
      if (!value(out.wav)) return false;
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  return true;
}

std::string shotPath(const Options &options, int frame) {
  char name[32];
  // Five digits are a minimum: frame 60 gives "_00060.png", while frame 100000 simply uses six.
  std::snprintf(name, sizeof name, "_%05d.png", frame);
  std::string dir = options.outDir.empty() ? "." : options.outDir;
  if (dir.back() != '/') dir += '/';
  return dir + options.prefix + name;
}

void buttonsForFrame(const std::vector<Hold> &holds, int frame, uint8_t inputs[20]) {
  // Clearing first releases the buttons of the previous frame; a button stays down only while some
  // hold covers the frame.
  std::memset(inputs, 0, 20);
  // Each player owns ten bytes, so start (8) for player 2 lands at (2 - 1) * 10 + 8 = 18.
  // Overlapping holds just set the same byte again.
  for (const Hold &h : holds)
    if (frame >= h.first && frame <= h.last && (h.player == 1 || h.player == 2) && h.button >= 0 && h.button < 10)
      inputs[(h.player - 1) * 10 + h.button] = 1;
}

}  // namespace board_run
