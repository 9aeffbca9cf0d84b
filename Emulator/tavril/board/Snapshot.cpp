/*
 * Saves and restores the whole board as one flat byte image, with a single walk over the sections
 * (streamImage) serving writing, reading and measuring alike. A load inflates into the scratch
 * area when compressed, then goes through the validity check, and only then enters the machine
 * under its lock. The check finds its fields at offsets recorded by a measuring pass, so it
 * follows the section code without an offset table of its own. Suspending parks a plain image in a
 * static buffer while the ROM set is freed; resuming reloads that set before it reads the image
 * back.
 */
#include "Emulator/tavril/board/Snapshot.h"

#include <zlib.h>

#include <cstring>
#include <mutex>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"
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

// Reading and writing are tested apart, since either hook slot may be null on its own. A null
// table counts as no section.
bool titleSectionPresent(bool reading) {
  const TitleHooks *hooks = tavril_title_hooks;
  return hooks && (reading ? hooks->snapshotRead != nullptr : hooks->snapshotWrite != nullptr);
}

// Gives 300,648 bytes, or 300,658 when the title's ten are present for that direction.
int imageSize(bool reading) {
  return TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE + (titleSectionPresent(reading) ? TAVRIL_TITLE_SECTION_BYTES : 0);
}

// The sections in layout order. The title's hooks walk their own bytes at
// the cursor; measuring passes over them.
void streamImage(StateStream &s, bool withTitle) {
  tavril_machine_stream_state(s);
  tavril_cpu_stream_state(s);
  z80_stream_state(s);
  rtc_stream_state(s);
  ym2610_stream_state(s);
  tavril_timers_stream_state(s);
  if (!withTitle) return;
  if (s.writing()) {
    uint8_t *cursor = s.writeCursor();
    tavril_title_hooks->snapshotWrite(&cursor);
  } else if (s.reading()) {
    uint8_t *cursor = const_cast<uint8_t *>(s.readCursor());
    tavril_title_hooks->snapshotRead(&cursor);
  }
  // The hooks move only the local cursor, so the stream's own position has to be carried past the
  // section here.
  s.advance(TAVRIL_TITLE_SECTION_BYTES);
}

void writeImage(uint8_t *image) {
  StateStream s = StateStream::writer(image);
  streamImage(s, titleSectionPresent(false));
}

void readImage(const uint8_t *image) {
  StateStream s = StateStream::reader(image);
  streamImage(s, titleSectionPresent(true));
}

// The layout as the state functions lay it out: the offsets of the fields
// the check looks at, and the size without the title's section.
struct Layout {
  size_t mark[StateStream::kMarkCount];
  size_t bytesWithoutTitle;
};

// Measured once, on first use, and then kept. The title section is left out, so no hook is called
// and bytesWithoutTitle is also the offset where that section starts.
const Layout &layout() {
  static const Layout l = [] {
    StateStream m = StateStream::measurer();
    streamImage(m, false);
    Layout out{};
    for (int i = 0; i < StateStream::kMarkCount; ++i) out.mark[i] = m.markOffset(StateStream::Mark(i));
    out.bytesWithoutTitle = m.offset();
    return out;
  }();
  return l;
}

// Assembled from single bytes, so the offset needs no alignment and the host's byte order doesn't
// matter: FF FF FF FF gives -1.
int32_t field32(const uint8_t *image, StateStream::Mark m) {
  const uint8_t *p = image + layout().mark[m];
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

int tavril_snapshot_size() { return imageSize(false); }

void tavril_machine_stream_state(StateStream &s) {
  tavril_bus_stream_state(s);
  tavril_video_stream_state(s);
}

size_t tavril_measured_snapshot_bytes() { return layout().bytesWithoutTitle; }

bool tavril_is_suspended() { return g_suspended; }

// ------------------------------------------------------------ whole image

bool tavril_snapshot_valid(const uint8_t *image, int size) {
  // The exact length is tested first because the field offsets below can only be read in a full
  // image.
  if (!image || size != imageSize(true)) return false;
  const int32_t bankOffset = field32(image, StateStream::kBankOffset);
  const int32_t romBytes = tavril_roms.gameM68k.size;
  // The sign test is needed beside the remainder test, since minus one bank also divides evenly.
  // Offsets of zero and one bank pass whatever the ROM size; from two banks up, the offset must
  // lie below the end of the 68000 ROM.
  const bool bankOk = bankOffset >= 0 && bankOffset % TAVRIL_BANK_SIZE == 0 &&
                      (bankOffset <= TAVRIL_BANK_SIZE || bankOffset < romBytes);
  const int32_t scanline = field32(image, StateStream::kScanline);
  const uint8_t paletteBank = image[layout().mark[StateStream::kPaletteBank]];
  const int32_t vramAddress = field32(image, StateStream::kVramAddress);
  // As an unsigned value a stored -1 becomes 4294967295 and fails the upper limit, so one
  // comparison covers both ends. 64 itself passes: it means a full shift register.
  const uint32_t rtcBitIndex = uint32_t(field32(image, StateStream::kRtcBitIndex));
  const TitleHooks *hooks = tavril_title_hooks;
  if (titleSectionPresent(true) && hooks->snapshotCheck &&
      !hooks->snapshotCheck(image + layout().bytesWithoutTitle))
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
  // Clears what an earlier image left, so a byte the walk passes over without writing is saved as
  // zero.
  std::memset(g_scratch, 0, sizeof g_scratch);
  {
    MachineLock lock;
    writeImage(g_scratch);
  }
  // zlib takes the capacity in this variable and returns the compressed length in it. If the
  // result doesn't fit, the call fails and the caller's size stays as it was.
  uLongf out = static_cast<uLongf>(*size > 0 ? *size : 0);
  if (compress2(buffer, &out, g_scratch, static_cast<uLong>(length), 1) != Z_OK) return false;
  *size = static_cast<int>(out);
  return true;
}

bool tavril_load_state(const uint8_t *buffer, int size, bool compressed) {
  if (!buffer || size <= 0) return false;
  const uint8_t *image = buffer;
  int length = size;
  // Taken only for compressed input, but held until return, because image then points into the
  // scratch area while it is checked and read.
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
  // The Z80 is detached from its ROM as well, since the regions were just freed.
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
  // The image is read only if its length suits the read hook installed now, and only after the ROM
  // set is back.
  if (g_suspendLength == imageSize(true)) readImage(g_suspendArea);
  g_suspended = false;
}
