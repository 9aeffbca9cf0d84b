#include "Emulator/tavril/board/Snapshot.h"

#include <zlib.h>

#include <cstring>
#include <mutex>

#include "Emulator/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/StateBytes.h"
#include "Emulator/tavril/board/tavril_machine.h"
#include "Emulator/tavril/board/tavril_timers.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/VideoController.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "Emulator/tavril/z80/z80.h"

namespace {

// The compressed save and load build the image in the scratch area outside
// the machine lock; the scratch lock keeps two of them (from any threads)
// from sharing it. It is always taken before the machine lock.
uint8_t g_scratch[TAVRIL_STATE_BUFFER_BYTES];
std::mutex g_scratchMutex;
uint8_t g_suspendArea[TAVRIL_STATE_BUFFER_BYTES];
int g_suspendLength = 0;
bool g_suspended = false;

struct MachineLock {
  MachineLock() { pthread_mutex_lock(&tavril_machine_mutex); }
  ~MachineLock() { pthread_mutex_unlock(&tavril_machine_mutex); }
  MachineLock(const MachineLock &) = delete;
  MachineLock &operator=(const MachineLock &) = delete;
};

// ------------------------------------------------------------ field access

void put(uint8_t *&c, const void *src, size_t n) {
  std::memcpy(c, src, n);
  c += n;
}
void get(const uint8_t *&c, void *dst, size_t n) {
  std::memcpy(dst, c, n);
  c += n;
}
using tavril_state_bytes::get16;
using tavril_state_bytes::get32;
using tavril_state_bytes::peek32;
using tavril_state_bytes::put16;
using tavril_state_bytes::put32;
int32_t gets32(const uint8_t *&c) { return static_cast<int32_t>(get32(c)); }

// Offsets of the machine section's fields that need a range check.
constexpr int kBankOffsetAt = 133264;
constexpr int kScanlineAt = 133276;
constexpr int kPaletteBankAt = 297128;
constexpr int kVramAddressAt = 297140;
// Offsets inside the clock section.
constexpr int kRtcBitIndexAt = 12 * 4;

// 68000 section: the layout's reserved bytes carry what a later frame depends
// on; old images hold zeros there and load as before.
constexpr uint32_t kCpuExtensionMagic = 0x3158'4D43;  // marks the fields below as present
constexpr int kCpuReservedAt = 80;

bool titleSectionPresent(bool reading) {
  const TitleHooks *hooks = tavril_title_hooks;
  return hooks && (reading ? hooks->snapshotRead != nullptr : hooks->snapshotWrite != nullptr);
}

int imageSize(bool reading) {
  return TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE + (titleSectionPresent(reading) ? TAVRIL_TITLE_SECTION_BYTES : 0);
}

void writeImage(uint8_t *cursor) {
  tavril_save_machine_section(cursor);
  tavril_save_cpu_section(cursor);
  z80_save_state(cursor);
  rtc_save_state(cursor);
  ym2610_save_state(cursor);
  tavril_timers_save(cursor);
  if (titleSectionPresent(false)) tavril_title_hooks->snapshotWrite(&cursor);
}

void readImage(const uint8_t *image) {
  const uint8_t *cursor = image;
  tavril_load_machine_section(cursor);
  tavril_load_cpu_section(cursor);
  z80_load_state(cursor);
  rtc_load_state(cursor);
  ym2610_load_state(cursor);
  tavril_timers_load(cursor);
  if (titleSectionPresent(true)) {
    uint8_t *titleCursor = const_cast<uint8_t *>(cursor);
    tavril_title_hooks->snapshotRead(&titleCursor);
  }
}

}  // namespace

int tavril_snapshot_size() { return imageSize(false); }

bool tavril_is_suspended() { return g_suspended; }

// ------------------------------------------------------------ machine section

void tavril_save_machine_section(uint8_t *&c) {
  put(c, tavril_work_ram, sizeof tavril_work_ram);
  put(c, tavril_backup_ram, sizeof tavril_backup_ram);
  put(c, tavril_bus.savedCartVectors, sizeof tavril_bus.savedCartVectors);
  put32(c, static_cast<uint32_t>(tavril_bus.vectorSource));
  *c++ = tavril_input_ports.player1Port;
  *c++ = tavril_input_ports.player2Port;
  *c++ = tavril_input_ports.statusA;
  *c++ = tavril_input_ports.statusB;
  put(c, tavril_bus.byteRam, sizeof tavril_bus.byteRam);
  put32(c, tavril_machine.watchdogCounter);
  *c++ = tavril_bus.backupLock;
  *c++ = tavril_bus.soundLatch;
  *c++ = tavril_bus.soundPending;
  *c++ = tavril_bus.replyLatch;
  put32(c, static_cast<uint32_t>(tavril_bus.bankOffset));
  for (uint16_t reg : z80_bank_regs) put16(c, reg);
  put32(c, static_cast<uint32_t>(tavril_machine.scanline));
  put32(c, tavril_video.animCounter);
  put32(c, static_cast<uint32_t>(tavril_video.animPeriod));
  put(c, tavril_vram, sizeof tavril_vram);
  put(c, tavril_palette_raw, sizeof tavril_palette_raw);
  put(c, tavril_palette_rgb, sizeof tavril_palette_rgb);
  *c++ = tavril_video.paletteBank;
  *c++ = tavril_fix_selector;
  put16(c, tavril_video.vramReadLatch);
  put32(c, static_cast<uint32_t>(tavril_video.animFrameCounter));
  put32(c, static_cast<uint32_t>(tavril_video.reserved1));
  put32(c, static_cast<uint32_t>(tavril_video.vramAddress));
  put32(c, static_cast<uint32_t>(tavril_video.reserved2));
  put32(c, static_cast<uint32_t>(tavril_video.videoControl));
  put32(c, static_cast<uint32_t>(tavril_video.rasterFlag));
  put32(c, static_cast<uint32_t>(tavril_video.dueLine));
  put32(c, tavril_video.timerReload);
  put16(c, tavril_video.vramModulo);
  put16(c, 0);  // reserved
}

void tavril_load_machine_section(const uint8_t *&c) {
  get(c, tavril_work_ram, sizeof tavril_work_ram);
  get(c, tavril_backup_ram, sizeof tavril_backup_ram);
  get(c, tavril_bus.savedCartVectors, sizeof tavril_bus.savedCartVectors);
  tavril_bus.vectorSource = gets32(c);
  tavril_input_ports.player1Port = *c++;
  tavril_input_ports.player2Port = *c++;
  tavril_input_ports.statusA = *c++;
  tavril_input_ports.statusB = *c++;
  get(c, tavril_bus.byteRam, sizeof tavril_bus.byteRam);
  tavril_machine.watchdogCounter = get32(c);
  tavril_bus.backupLock = *c++;
  tavril_bus.soundLatch = *c++;
  tavril_bus.soundPending = *c++;
  tavril_bus.replyLatch = *c++;
  tavril_bus.bankOffset = gets32(c);
  for (uint16_t &reg : z80_bank_regs) reg = get16(c);
  tavril_machine.scanline = gets32(c);
  tavril_video.animCounter = get32(c);
  tavril_video.animPeriod = gets32(c);
  get(c, tavril_vram, sizeof tavril_vram);
  get(c, tavril_palette_raw, sizeof tavril_palette_raw);
  get(c, tavril_palette_rgb, sizeof tavril_palette_rgb);
  tavril_video.paletteBank = *c++;
  const uint8_t fixSelector = *c++;
  tavril_video.vramReadLatch = get16(c);
  tavril_video.animFrameCounter = gets32(c);
  tavril_video.reserved1 = gets32(c);
  tavril_video.vramAddress = gets32(c);
  tavril_video.reserved2 = gets32(c);
  tavril_video.videoControl = gets32(c);
  tavril_video.rasterFlag = gets32(c);
  tavril_video.dueLine = gets32(c);
  tavril_video.timerReload = get32(c);
  tavril_video.vramModulo = get16(c);
  c += 2;  // reserved

  // Derived: the palette bank both sides see, the vector area, the fix source.
  tavril_select_palette_bank(tavril_video.paletteBank);
  tavril_apply_vector_source(tavril_bus.vectorSource);
  if (fixSelector <= 1) {
    tavril_fix_selector = fixSelector;
    tavril_select_fix_source(fixSelector);
  }
}

// ------------------------------------------------------------ 68000 section

void tavril_save_cpu_section(uint8_t *&c) {
  uint8_t *start = c;
  for (int n = M68K_REG_D0; n <= M68K_REG_PC; ++n) put32(c, m68k_get_register(&m68k_state, n));
  const uint32_t sr = m68k_get_register(&m68k_state, M68K_REG_SR);
  put16(c, static_cast<uint16_t>(sr & 0xFF00));
  put16(c, static_cast<uint16_t>((m68k_state.irq_pending >> 8) & 0xFF));  // the pending level
  put32(c, m68k_get_register(&m68k_state, M68K_REG_USP));
  put32(c, sr & 0xFF);
  // Reserved bytes: what else a later frame depends on.
  std::memset(c, 0, static_cast<size_t>(TAVRIL_CPU_SECTION_BYTES - (c - start)));
  uint8_t *ext = start + kCpuReservedAt;
  put32(ext, kCpuExtensionMagic);
  put32(ext, m68k_get_register(&m68k_state, M68K_REG_ISP));
  put32(ext, m68k_state.irq_cycles);
  put32(ext, m68k_state.stop_state);
  c = start + TAVRIL_CPU_SECTION_BYTES;
}

void tavril_load_cpu_section(const uint8_t *&c) {
  const uint8_t *start = c;
  uint32_t regs[17];
  for (uint32_t &r : regs) r = get32(c);
  const uint16_t systemByte = get16(c);
  const uint16_t pendingLevel = get16(c) & 0xFF;
  const uint32_t usp = get32(c);
  const uint32_t ccr = get32(c);
  const uint8_t *ext = start + kCpuReservedAt;
  const bool extended = peek32(ext) == kCpuExtensionMagic;

  // The status register first, with nothing pending, so that the stack
  // pointers land in the slots of the saved mode and no interrupt is taken.
  m68k_state.irq_pending = 0;
  m68k_state.stop_state = 0;
  m68k_set_register(M68K_REG_SR, (ccr & 0xFF) | (systemByte & 0xFF00));
  for (int n = M68K_REG_D0; n <= M68K_REG_PC; ++n) m68k_set_register(n, regs[n]);
  m68k_set_register(M68K_REG_USP, usp);
  if (extended) {
    m68k_set_register(M68K_REG_ISP, peek32(ext + 4));
    m68k_state.irq_cycles = peek32(ext + 8);
    m68k_state.stop_state = peek32(ext + 12) ? 1 : 0;
  } else {
    m68k_state.irq_cycles = 0;
  }
  m68k_state.irq_pending = static_cast<uint32_t>(pendingLevel & 7) << 8;
  c = start + TAVRIL_CPU_SECTION_BYTES;
}

// ------------------------------------------------------------ whole image

bool tavril_snapshot_valid(const uint8_t *image, int size) {
  if (!image || size != imageSize(true)) return false;
  const int32_t bankOffset = static_cast<int32_t>(peek32(image + kBankOffsetAt));
  const int32_t romBytes = tavril_roms.gameM68k.size;
  const bool bankOk = bankOffset >= 0 && bankOffset % TAVRIL_BANK_SIZE == 0 &&
                      (bankOffset <= TAVRIL_BANK_SIZE || bankOffset < romBytes);
  const int32_t scanline = static_cast<int32_t>(peek32(image + kScanlineAt));
  const uint8_t paletteBank = image[kPaletteBankAt];
  const int32_t vramAddress = static_cast<int32_t>(peek32(image + kVramAddressAt));
  const uint8_t *rtc = image + TAVRIL_MACHINE_SECTION_BYTES + TAVRIL_CPU_SECTION_BYTES + Z80_STATE_SIZE;
  const uint32_t rtcBitIndex = peek32(rtc + kRtcBitIndexAt);
  const TitleHooks *hooks = tavril_title_hooks;
  if (titleSectionPresent(true) && hooks->snapshotCheck &&
      !hooks->snapshotCheck(image + TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE))
    return false;
  return bankOk && scanline >= 0 && scanline <= kTavrilLinesPerFrame && paletteBank <= 1 && vramAddress >= 0 &&
         vramAddress <= 0xFFFF && rtcBitIndex <= RTC_SHIFT_BITS;
}

bool tavril_save_state(uint8_t *buffer, int *size, bool compressed) {
  if (!buffer || !size) return false;
  const int length = imageSize(false);
  if (!compressed) {
    if (*size < length) return false;
    MachineLock lock;
    writeImage(buffer);
    *size = length;
    return true;
  }
  std::lock_guard<std::mutex> scratchLock(g_scratchMutex);
  std::memset(g_scratch, 0, sizeof g_scratch);
  {
    MachineLock lock;
    writeImage(g_scratch);
  }
  uLongf out = static_cast<uLongf>(*size > 0 ? *size : 0);
  if (compress2(buffer, &out, g_scratch, static_cast<uLong>(length), 1) != Z_OK) return false;
  *size = static_cast<int>(out);
  return true;
}

bool tavril_load_state(const uint8_t *buffer, int size, bool compressed) {
  if (!buffer || size <= 0) return false;
  const uint8_t *image = buffer;
  int length = size;
  std::unique_lock<std::mutex> scratchLock(g_scratchMutex, std::defer_lock);
  if (compressed) {
    scratchLock.lock();
    uLongf out = sizeof g_scratch;
    if (uncompress(g_scratch, &out, buffer, static_cast<uLong>(size)) != Z_OK) return false;
    image = g_scratch;
    length = static_cast<int>(out);
  }
  if (!tavril_snapshot_valid(image, length)) return false;
  MachineLock lock;
  readImage(image);
  return true;
}

void tavril_suspend() {
  {
    MachineLock lock;
    writeImage(g_suspendArea);
    g_suspendLength = imageSize(false);
  }
  MachineLock lock;
  // Free the set's regions but keep its name, so that resume reads it again.
  char name[sizeof tavril_config.setName];
  std::memcpy(name, tavril_config.setName, sizeof name);
  tavril_free_machine();
  std::memcpy(tavril_config.setName, name, sizeof name);
  z80_set_rom(nullptr, 0);
  g_suspended = true;
}

void tavril_resume() {
  if (!g_suspended) return;
  {
    MachineLock lock;
    tavril_load_rom_set();
    z80_set_rom(tavril_roms.gameZ80.data,
                static_cast<size_t>(tavril_roms.gameZ80.size > 0 ? tavril_roms.gameZ80.size : 0));
  }
  MachineLock lock;
  if (g_suspendLength == imageSize(true)) readImage(g_suspendArea);
  g_suspended = false;
}
