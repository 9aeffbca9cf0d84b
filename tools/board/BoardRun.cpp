#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/tavril_machine.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "tools/board/BoardRun.h"
#include "tools/board/Png.h"

namespace board_run {
namespace {

bool isDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates the folder and its parents.
bool makeDirectories(const std::string &path) {
  if (path.empty() || isDirectory(path)) return true;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string absolute(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int rate) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(2);  // stereo
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (int16_t s : samples) u16(uint16_t(s));
  const bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int run(const Options &options, std::ostream &log) {
  const std::string game = options.resources + "/resources/game/";
  if (!isFile(game + options.set + "_game_m68k") || !isFile(game + options.set + "_bios_m68k")) {
    log << "tavril-run: no ROM set \"" << options.set << "\" under " << game << "\n";
    return 1;
  }
  Options o = options;
  o.outDir = absolute(o.outDir.empty() ? "." : o.outDir);
  if (!makeDirectories(o.outDir)) {
    log << "tavril-run: cannot create " << o.outDir << "\n";
    return 1;
  }
  const std::string wavPath = o.wav.empty() ? "" : absolute(o.wav);
  char cwd[PATH_MAX];
  const bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
  if (chdir(o.resources.c_str()) != 0) {
    log << "tavril-run: cannot enter " << o.resources << "\n";
    return 1;
  }

  // Without a sound device the host audio system still keeps its ring: the
  // board pushes each frame's samples into it and the run takes them out.
  const bool sound = !wavPath.empty();
  std::vector<int16_t> samples;
  std::vector<int16_t> pulled;
  auto drain = [&](bool keep) {
    AudioSystem<short> &audio = audioSystem();
    const int n = audio.bufferedSamples() & ~1;
    if (n <= 0) return;
    pulled.resize(size_t(n));
    audio.pullSamples(pulled.data(), n);
    if (keep) samples.insert(samples.end(), pulled.begin(), pulled.end());
  };

  const int rate = EmulatorSettings::instance().outputSampleRate;
  tavril_title_hooks = nullptr;
  tavril_machine_init(o.set.c_str(), rate);
  tavril_run_frame(false, false);  // the boot call: starts the host stream
  if (sound) drain(false);         // the ring's silent reserve is not part of the run

  std::vector<uint16_t> picture(size_t(kTavrilWindowWidth) * kTavrilWindowHeight);
  int written = 0;
  int status = 0;
  for (int frame = 1; frame <= o.frames; ++frame) {
    buttonsForFrame(o.holds, frame, &tavril_player_inputs.buttons[0][0]);
    tavril_run_frame(sound, sound);
    if (sound) drain(true);
    const bool wanted = (o.shots.empty() && o.every <= 0 && frame == o.frames) ||
                        std::find(o.shots.begin(), o.shots.end(), frame) != o.shots.end() ||
                        (o.every > 0 && frame % o.every == 0);
    if (!wanted) continue;
    tavril_copy_frame(picture.data(), kTavrilWindowWidth);
    const std::string path = shotPath(o, frame);
    if (!tavril_png::writeRgb565(path, picture.data(), kTavrilWindowWidth, kTavrilWindowHeight,
                                 kTavrilWindowWidth)) {
      log << "tavril-run: cannot write " << path << "\n";
      status = 1;
      break;
    }
    log << "frame " << frame << ": " << path << "\n";
    ++written;
  }
  if (sound) {
    if (status == 0) {
      if (writeWav(wavPath, samples, rate)) {
        log << "sound: " << wavPath << " (" << samples.size() / 2 << " stereo frames at " << rate << " Hz)\n";
      } else {
        log << "tavril-run: cannot write " << wavPath << "\n";
        status = 1;
      }
    }
  }
  if (haveCwd && chdir(cwd) != 0) log << "tavril-run: cannot return to " << cwd << "\n";
  if (status == 0) log << written << " picture(s) in " << o.outDir << "\n";
  return status;
}

}  // namespace board_run
