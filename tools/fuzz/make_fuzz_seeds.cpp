// Writes the seed inputs the fuzz targets start from, one folder per target
// under the given folder (fixtures/fuzz/ in the source tree): valid rollback
// and control messages, a valid snapshot of the demo ROM set, a ROM header
// for the bus, sound programs and register writes, settings text.
//
//   make_fuzz_seeds <output folder> <demo ROM set folder>
//
// The seeds are kept in the source tree; run this again when a target's
// input layout changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/ggponet.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_root;

void put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void write(const std::string &target, const std::string &name, const Bytes &bytes) {
  const std::string dir = g_root + "/" + target;
  mkdir(dir.c_str(), 0777);
  const std::string path = dir + "/" + name;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

Bytes message(const ggpo::Message &m) {
  uint8_t out[GGPO_MAX_MESSAGE_BYTES];
  const size_t n = ggpo::writeMessage(m, out, sizeof out);
  return Bytes(out, out + n);
}

// Rollback messages as a running peer sends them near frame `frame`.
std::vector<Bytes> rollbackMessages(int frame) {
  static const uint8_t records[4 * 10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          3, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<Bytes> out;
  ggpo::Message input;
  input.type = ggpo::MsgType::Input;
  input.startFrame = frame;
  input.ackFrame = frame - 1;
  input.senderFrame = frame;
  input.inputCount = 4;
  input.inputSize = 10;
  input.inputs = records;
  out.push_back(message(input));
  ggpo::Message ack;
  ack.type = ggpo::MsgType::InputAck;
  ack.ackFrame = frame;
  out.push_back(message(ack));
  ggpo::Message quality;
  quality.type = ggpo::MsgType::QualityReport;
  quality.frameAdvantage = 3;
  quality.timestamp = 2000;
  out.push_back(message(quality));
  ggpo::Message reply;
  reply.type = ggpo::MsgType::QualityReply;
  reply.timestamp = 1900;
  out.push_back(message(reply));
  ggpo::Message keepAlive;
  keepAlive.type = ggpo::MsgType::KeepAlive;
  out.push_back(message(keepAlive));
  ggpo::Message sync;
  sync.type = ggpo::MsgType::SyncRequest;
  sync.random = 0x1234;
  out.push_back(message(sync));
  return out;
}

void rollbackSeeds() {
  // Set-up: frame delay 1, 40 frames before the first datagram (the harness
  // plays the handshake first, so the session stands near frame 45).
  const std::vector<Bytes> messages = rollbackMessages(44);
  int n = 0;
  for (const Bytes &m : messages) {
    Bytes seed = {uint8_t(1 | (10 << 2))};
    seed.push_back(0x21);  // two frames after, 20 ms before
    seed.push_back(uint8_t(m.size()));
    seed.insert(seed.end(), m.begin(), m.end());
    write("ggpo_message_fuzzer", "message-" + std::to_string(n++), seed);
  }
  // All of them in one match, past the first time-sync check (frame 240).
  Bytes all = {uint8_t(1 | (60 << 2))};
  for (const Bytes &m : rollbackMessages(250)) {
    all.push_back(0x13);
    all.push_back(uint8_t(m.size()));
    all.insert(all.end(), m.begin(), m.end());
  }
  write("ggpo_message_fuzzer", "match", all);
}

Bytes clockState() {
  const uint32_t f[20] = {0x30, 0x15, 0x12, 0x04, 1, 0x99, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes s;
  for (uint32_t v : f) put32(s, v);
  return s;
}

Bytes control(int32_t type, std::initializer_list<int32_t> ints = {}, int extraByte = -1) {
  Bytes m;
  put32(m, uint32_t(type));
  for (int32_t v : ints) put32(m, uint32_t(v));
  if (extraByte >= 0) m.push_back(uint8_t(extraByte));
  return m;
}

void peerChannelSeeds() {
  Bytes matchState = control(0);
  const Bytes clock = clockState();
  matchState.insert(matchState.end(), clock.begin(), clock.end());
  std::vector<Bytes> packets = {matchState,        control(1, {3}),  control(2, {1, 2}, 1), control(2, {2, 0}, 0),
                                control(3),        control(4),       control(5, {2}),       control(6),
                                control(8, {5}),   control(10, {-1}), {'q', 'u', 'i', 't'}};
  for (const Bytes &m : rollbackMessages(20)) {
    Bytes p = {'g', 'g', 'p', 'o'};
    p.insert(p.end(), m.begin(), m.end());
    packets.push_back(p);
  }
  auto packet = [](Bytes &seed, const Bytes &p) {
    seed.push_back(uint8_t(p.size()));
    seed.push_back(uint8_t(p.size() >> 8));
    seed.insert(seed.end(), p.begin(), p.end());
  };
  int n = 0;
  for (const Bytes &p : packets) {
    // Guest and host, in a started game, 16 frames in.
    for (const uint8_t setup : {uint8_t(2 | (4 << 2)), uint8_t(3 | (4 << 2))}) {
      Bytes seed = {setup};
      packet(seed, p);
      write("peer_channel_fuzzer", "packet-" + std::to_string(n++), seed);
    }
  }
  // The match set-up as the host hears it before the game.
  Bytes setup = {uint8_t(0)};
  for (const Bytes &p : {control(1, {2}), control(5, {1}), control(8, {3}), control(2, {2, 1}, 1), control(6)})
    packet(setup, p);
  write("peer_channel_fuzzer", "setup", setup);
}

// A valid compressed snapshot of the demo set after 30 frames (the fuzzer's
// stream form: first byte odd), and one patch of the plain form.
void snapshotSeeds(const std::string &demo) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(demo.c_str()) != 0) {
    std::fprintf(stderr, "make_fuzz_seeds: no demo set at %s\n", demo.c_str());
    std::exit(1);
  }
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);
  tavril_run_frames(30);
  Bytes stream(TAVRIL_STATE_BUFFER_BYTES);
  int size = int(stream.size());
  if (!tavril_save_state(stream.data(), &size, true)) std::exit(1);
  stream.resize(size_t(size));
  stream.insert(stream.begin(), 1);
  if (chdir(cwd) != 0) std::exit(1);
  write("snapshot_load_fuzzer", "compressed", stream);
  // Patch the title section's stage count and the palette bank.
  Bytes patch = {0};
  for (const uint32_t offset : {uint32_t(TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE + 7), uint32_t(297128)}) {
    patch.push_back(uint8_t(offset));
    patch.push_back(uint8_t(offset >> 8));
    patch.push_back(uint8_t(offset >> 16));
    patch.push_back(1);
  }
  write("snapshot_load_fuzzer", "patch", patch);
}

// The bus: a program ROM over two megabytes and a whole BIOS, a valid clock
// state, the bus fields of a snapshot, then accesses of every kind.
void busSeeds() {
  Bytes seed;
  put32(seed, 0x200000 + 0x1000);
  put32(seed, 0x20000);
  const Bytes clock = clockState();
  seed.insert(seed.end(), clock.begin(), clock.end());
  for (const uint32_t v : {0x100000u, 0x1234u, 100u, 3u, 8u, 0u, 10u, 0u, 0xC00402u}) put32(seed, v);
  const struct {
    uint8_t op;
    uint32_t address, value;
  } ops[] = {{2, 0x000000, 0},   {1, 0x0FFFFE, 0},  {3, 0x2FFFF0, 1},  {2, 0x2FFFFC, 0},  {4, 0x10FD82, 0x8001},
             {5, 0x10FFFE, 7},   {0, 0x300000, 0},  {3, 0x3A000D, 0},  {4, 0xD00000, 0x55}, {3, 0x320000, 0x37},
             {4, 0x3C0000, 0x10}, {4, 0x3C0002, 0x1}, {5, 0x400000, 0x7FFF0000}, {6, 0, 0}, {7, 0, 0}, {8, 0, 3}};
  for (const auto &o : ops) {
    seed.push_back(o.op);
    put32(seed, o.address);
    put32(seed, o.value);
  }
  write("board_bus_fuzzer", "header-and-accesses", seed);
}

Bytes fileStart(const std::string &path, size_t most) {
  Bytes b;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  b.resize(most);
  b.resize(std::fread(b.data(), 1, most, f));
  std::fclose(f);
  return b;
}

void soundSeeds(const std::string &demo) {
  // The demo set's sound program (its start), run with a zero snapshot head.
  const Bytes program = fileStart(demo + "/resources/game/brkvey_game_z80", 1024);
  if (!program.empty()) write("z80_fuzz", "demo-program", program);
  // Register writes: timers, an FM key-on, SSG tone and mix, ADPCM-A start;
  // a first byte with its top bits set generates samples.
  const Bytes writes = {0, 0x27, 1, 0x15, 0, 0x28, 1, 0xF1, 0, 0xA0, 1, 0x44, 0, 0xA4, 1, 0x22, 0, 0xB0, 1, 0x32,
                        0, 0x07, 1, 0x38, 0, 0x08, 1, 0x0F, 0, 0x00, 1, 0x80, 2, 0x01, 3, 0x3F, 2, 0x00, 3, 0x01,
                        0xF0, 0x00, 0xF0, 0x00};
  write("ym2610_fuzz", "register-writes", writes);
}

void otherSeeds() {
  const std::string settings =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>\n  <fullScreen>true</fullScreen>\n"
      "  <resolutionWidth>1024</resolutionWidth>\n  <name a=\"1\" b='x'><![CDATA[<raw>]]></name>\n"
      "  <empty/>\n</userDefaultRoot>\n";
  write("xml_parser_fuzz", "settings", Bytes(settings.begin(), settings.end()));
  // Picture: region sizes, derived values, then sprite entries and maps.
  Bytes picture = {0x00, 0x04, 0x10, 0x01, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00,
                   0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
  for (int i = 0; i < 96; ++i) picture.push_back(uint8_t(i * 37 + 11));
  write("video_picture_fuzz", "regions-and-sprites", picture);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <output folder> <demo ROM set folder>\n");
    return 2;
  }
  g_root = argv[1];
  mkdir(g_root.c_str(), 0777);
  rollbackSeeds();
  peerChannelSeeds();
  busSeeds();
  soundSeeds(argv[2]);
  otherSeeds();
  snapshotSeeds(argv[2]);
  return 0;
}
