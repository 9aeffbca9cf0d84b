#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/BoardAudio.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/FrameDriver.h"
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

// The run's sound, written to the file as it is made: a 44-byte header whose
// sizes are filled in when the run ends, then 16-bit stereo samples.
class WavStream {
 public:
  // The largest data chunk: the RIFF size (data + 36) is a 32-bit number.
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

  bool open(const std::string &path, int rate) {
    path_ = path;
    rate_ = rate;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ && writeHeader(0) && std::fflush(file_) == 0;
  }
  bool write(const int16_t *samples, size_t count) {
    if (!file_ || dataBytes_ + count * 2 > kMaxDataBytes) return false;
    uint8_t bytes[4096];
    while (count > 0) {
      const size_t n = std::min(count, sizeof bytes / 2);
      for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = uint8_t(uint16_t(samples[i]));
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
      }
      if (std::fwrite(bytes, 1, n * 2, file_) != n * 2) return false;
      dataBytes_ += n * 2;
      samples += n;
      count -= n;
    }
    return true;
  }
  // Fills in the sizes and closes the file; false when anything failed.
  bool finish() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 && writeHeader(dataBytes_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }
  // Closes and removes what was written (a run that did not finish).
  void discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
  }
  uint64_t dataBytes() const { return dataBytes_; }
  ~WavStream() {
    if (file_) std::fclose(file_);
  }

 private:
  bool writeHeader(uint64_t dataBytes) {
    uint8_t h[44];
    auto u32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](int at, uint16_t v) {
      h[at] = uint8_t(v);
      h[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    u32(4, uint32_t(36 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);  // PCM
    u16(22, 2);  // stereo
    u32(24, uint32_t(rate_));
    u32(28, uint32_t(rate_) * 4);
    u16(32, 4);
    u16(34, 16);
    std::memcpy(h + 36, "data", 4);
    u32(40, uint32_t(dataBytes));
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
  }

  std::string path_;
  int rate_ = 0;
  FILE *file_ = nullptr;
  uint64_t dataBytes_ = 0;
};

bool inTitleTable(const std::string &set) {
  for (size_t i = 0; i < tavril_title_table_size; ++i)
    if (set == tavril_title_table[i].setName) return true;
  return false;
}

// What the loaded set lacks, region by region. Without either program ROM
// (or with less than its vectors) nothing can run: errors. Every other
// region only takes something away (sound, sprites, text): warnings.
bool reportRegions(const std::string &set, std::ostream &errors) {
  const RomSet &r = tavril_roms;
  bool runnable = true;
  auto report = [&](const char *region, bool fatal, const std::string &what) {
    errors << "tavril-run: " << (fatal ? "error" : "warning") << ": " << set << "_" << region << " " << what << "\n";
    if (fatal) runnable = false;
  };
  auto size = [](const RomRegion &region) { return region.data && region.size > 0 ? uint32_t(region.size) : 0u; };
  auto bytes = [](uint32_t n) { return std::to_string(n) + " bytes"; };
  const struct {
    const char *name;
    const RomRegion &region;
    bool needed;  // the set cannot run without it
    uint32_t minimum;
    uint32_t unit;  // the size is a whole number of these
  } regions[] = {
      {"bios_m68k", r.biosM68k, true, 128, 2},  {"game_m68k", r.gameM68k, true, 128, 2},
      {"bios_sfix", r.biosSfix, false, 32, 32}, {"zoom_table", r.zoomTable, false, 65536, 1},
      {"game_z80", r.gameZ80, false, 1, 1},     {"game_sfix", r.gameSfix, false, 32, 32},
      {"tiles", r.tiles, false, 128, 128},      {"adpcm", r.adpcm, false, 1, 1},
      {"spr_usage", r.sprUsage, false, 4, 4},   {"gfix_usage", r.gfixUsage, false, 1, 1},
  };
  for (const auto &g : regions) {
    const uint32_t n = size(g.region);
    if (n == 0)
      report(g.name, g.needed, "is missing or empty");
    else if (n < g.minimum)
      report(g.name, g.needed, "is short: " + bytes(n) + ", at least " + bytes(g.minimum) + " expected");
    else if (n % g.unit != 0)
      report(g.name, false, "is short: " + bytes(n) + " is not a whole number of " + bytes(g.unit) + " blocks");
  }
  // Usage tables cover the tiles they describe.
  const uint32_t spriteTiles = size(r.tiles) / 128, cartFixTiles = size(r.gameSfix) / 32;
  if (size(r.sprUsage) && size(r.sprUsage) / 4 * 16 < spriteTiles)
    report("spr_usage", false, "is short: it covers " + std::to_string(size(r.sprUsage) / 4 * 16) + " of " +
                                   std::to_string(spriteTiles) + " sprite tiles");
  if (size(r.gfixUsage) && size(r.gfixUsage) < cartFixTiles)
    report("gfix_usage", false, "is short: it covers " + std::to_string(size(r.gfixUsage)) + " of " +
                                    std::to_string(cartFixTiles) + " fix tiles");
  return runnable;
}

}  // namespace

int run(const Options &options, std::ostream &log) { return run(options, log, log); }

int run(const Options &options, std::ostream &log, std::ostream &errors) {
  if (!inTitleTable(options.set)) {
    errors << "tavril-run: unknown set \"" << options.set << "\": the board knows";
    for (size_t i = 0; i < tavril_title_table_size; ++i) errors << " \"" << tavril_title_table[i].setName << "\"";
    errors << "\n";
    return 2;
  }
  const std::string game = options.resources + "/resources/game/";
  if (!isFile(game + options.set + "_game_m68k") || !isFile(game + options.set + "_bios_m68k")) {
    errors << "tavril-run: no ROM set \"" << options.set << "\" under " << game << "\n";
    return 1;
  }
  // Where the run's output goes is checked before the run: a run of many
  // frames must not end by finding that it cannot keep its result.
  Options o = options;
  o.outDir = absolute(o.outDir.empty() ? "." : o.outDir);
  if (!makeDirectories(o.outDir) || !isDirectory(o.outDir)) {
    struct stat st;
    errors << "tavril-run: " << o.outDir
           << (stat(o.outDir.c_str(), &st) == 0 ? " is not a folder\n" : ": cannot create the folder\n");
    return 1;
  }
  if (access(o.outDir.c_str(), W_OK | X_OK) != 0) {
    errors << "tavril-run: cannot write in " << o.outDir << "\n";
    return 1;
  }
  const std::string wavPath = o.wav.empty() ? "" : absolute(o.wav);
  const int rate = EmulatorSettings::instance().outputSampleRate;
  const bool sound = !wavPath.empty();
  WavStream wav;
  if (sound && !wav.open(wavPath, rate)) {
    errors << "tavril-run: cannot write " << wavPath << "\n";
    wav.discard();
    return 1;
  }
  char cwd[PATH_MAX];
  const bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
  if (chdir(o.resources.c_str()) != 0) {
    errors << "tavril-run: cannot enter " << o.resources << "\n";
    if (sound) wav.discard();
    return 1;
  }
  auto leave = [&](int status) {
    if (haveCwd && chdir(cwd) != 0) errors << "tavril-run: cannot return to " << cwd << "\n";
    return status;
  };

  // Without a sound device the host audio system still keeps its ring: the
  // board pushes each frame's samples into it and the run takes them out.
  std::vector<int16_t> pulled;
  bool soundOk = true;
  auto drain = [&](bool keep) {
    AudioSystem<short> &audio = audioSystem();
    const int n = audio.bufferedSamples() & ~1;
    if (n <= 0) return;
    pulled.resize(size_t(n));
    audio.pullSamples(pulled.data(), n);
    if (keep && soundOk) soundOk = wav.write(pulled.data(), pulled.size());
  };

  tavril_title_hooks = nullptr;
  tavril_set_audio_host(&boardAudioHost());  // the sound is read back from the audio system's ring
  tavril_machine_init(o.set.c_str(), rate);
  if (!reportRegions(o.set, errors)) {
    errors << "tavril-run: the set \"" << o.set << "\" cannot run\n";
    if (sound) wav.discard();
    return leave(1);
  }
  tavril_run_frame(false, false);  // the boot call: starts the host stream
  if (sound) {
    drain(false);  // the ring's silent reserve is not part of the run
    // A WAV file holds at most 4 GB of samples: a longer run is refused
    // before it starts rather than written with a wrong header.
    const uint64_t perFrame = uint64_t(std::max(audioSystem().samplesPerFrame, 0) + 1) * 4;
    if (uint64_t(o.frames) * perFrame > WavStream::kMaxDataBytes) {
      errors << "tavril-run: the sound of " << o.frames << " frames passes the 4 GB a WAV file can hold; run "
             << WavStream::kMaxDataBytes / perFrame << " frames or fewer\n";
      wav.discard();
      return leave(1);
    }
  }

  std::vector<uint16_t> picture(size_t(kTavrilWindowWidth) * kTavrilWindowHeight);
  int written = 0;
  int status = 0;
  for (int frame = 1; frame <= o.frames; ++frame) {
    buttonsForFrame(o.holds, frame, &tavril_player_inputs.buttons[0][0]);
    tavril_run_frame(sound, sound);
    if (sound) {
      drain(true);
      if (!soundOk) {
        errors << "tavril-run: cannot write " << wavPath << "\n";
        status = 1;
        break;
      }
    }
    const bool wanted = (o.shots.empty() && o.every <= 0 && frame == o.frames) ||
                        std::find(o.shots.begin(), o.shots.end(), frame) != o.shots.end() ||
                        (o.every > 0 && frame % o.every == 0);
    if (!wanted) continue;
    tavril_copy_frame(picture.data(), kTavrilWindowWidth);
    const std::string path = shotPath(o, frame);
    if (!tavril_png::writeRgb565(path, picture.data(), kTavrilWindowWidth, kTavrilWindowHeight,
                                 kTavrilWindowWidth)) {
      errors << "tavril-run: cannot write " << path << "\n";
      status = 1;
      break;
    }
    log << "frame " << frame << ": " << path << "\n";
    ++written;
  }
  if (sound) {
    if (status == 0 && wav.finish()) {
      log << "sound: " << wavPath << " (" << wav.dataBytes() / 4 << " stereo frames at " << rate << " Hz)\n";
    } else {
      if (status == 0) errors << "tavril-run: cannot write " << wavPath << "\n";
      wav.discard();
      status = 1;
    }
  }
  if (status == 0) log << written << " picture(s) in " << o.outDir << "\n";
  return leave(status);
}

}  // namespace board_run
