#include "Emulator/tavril/board/FrameDriver.h"

#include <cstdlib>
#include <cstring>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/AudioHost.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "Emulator/tavril/z80/z80.h"

namespace {

constexpr uint32_t kLevel1 = 0x100;  // vertical blank
constexpr uint32_t kLevel2 = 0x200;  // raster

// Raises an autovectored 68000 interrupt: the level replaces whatever was
// pending and is taken at once when the mask allows it; otherwise it waits
// until the program lowers the mask.
void raiseInterrupt(uint32_t pending) {
  m68k_state.irq_pending = pending;
  if (m68k_state.irq_mask < pending) m68k_take_interrupt(pending >> 8);
}

class MachineLock {
 public:
  MachineLock() { pthread_mutex_lock(&tavril_machine_mutex); }
  ~MachineLock() { pthread_mutex_unlock(&tavril_machine_mutex); }
  MachineLock(const MachineLock &) = delete;
  MachineLock &operator=(const MachineLock &) = delete;
};

// Input, the 264 lines, end of frame, watchdog and vertical blank.
void runLines() {
  tavril_update_input_ports();
  tavril_machine.scanline = 0;
  // Cycles by which a line's 68000 slice ran past its budget, taken from the
  // next line of the same frame; the excess of the last line is dropped.
  int32_t overrun = 0;
  for (int line = 0; line < kTavrilLinesPerFrame; ++line) {
    if (tavril_config.soundEnabled) {
      z80_execute(kTavrilZ80CyclesPerLine);
      tavril_timers_advance();
    }
    const int32_t budget = kTavrilM68kCyclesPerLine - overrun;
    overrun = m68k_execute(budget) - budget;
    if (tavril_raster_check()) raiseInterrupt(kLevel2);
  }
  tavril_end_of_frame();
  // A program that stopped writing the watchdog has its 68000 reset at the end
  // of every frame from the eighth on; nothing else of the board is touched.
  if (++tavril_machine.watchdogCounter > uint32_t(kTavrilWatchdogFrames)) m68k_reset();
  raiseInterrupt(kLevel1);
}

}  // namespace

void tavril_machine_init(const char *setName, int sampleRate) {
  if (!setName) std::exit(-1);
  // A machine configured before has a host stream: it pauses while the new
  // machine comes up and resumes with the first frame that gives audio.
  const TavrilAudioHost *host = tavril_audio_host();
  if (tavril_config.soundEnabled && host) host->pauseIfRunning();
  tavril_free_machine();
  tavril_set_config(setName, sampleRate);
  std::memset(tavril_work_ram, 0, sizeof tavril_work_ram);
  std::memset(tavril_backup_ram, 0, sizeof tavril_backup_ram);
  std::memset(tavril_render_buffer, 0, sizeof tavril_render_buffer);
  tavril_machine_setup();
  tavril_machine.machineInitialised = true;
}

bool tavril_machine_setup() {
  tavril_load_rom_set();
  tavril_setup_vector_area();
  tavril_video_reset();
  tavril_machine_reset();
  tavril_select_palette_bank(0);
  tavril_select_fix_source(tavril_config.modeFlag == 1 ? 1 : 0);
  return true;
}

void tavril_machine_reset() {
  z80_machine_reset();
  rtc_reset();
  ym2610_forget_timers();
  tavril_timers_stop_all();
  ym2610_init(tavril_config.sampleRate);
  tavril_bus_reset();
  m68k_reset();
}

void tavril_run_frame(bool produceAudio, bool giveAudio) {
  MachineLock lock;
  if (tavril_is_suspended()) return;  // no ROM images until resume
  if (!tavril_machine.audioStarted) {
    tavril_start_audio();
    return;
  }
  runLines();
  if (produceAudio && tavril_config.soundEnabled) tavril_audio_frame(giveAudio);
}

void tavril_run_frames(int n) {
  tavril_machine.fastForward = true;
  for (int i = 0; i < n; ++i) {
    MachineLock lock;
    if (tavril_is_suspended()) break;
    if (!tavril_machine.audioStarted) tavril_start_audio();
    else runLines();
  }
  tavril_machine.fastForward = false;
}

namespace {

constexpr uint32_t kCpuExtensionMagic = 0x3158'4D43;  // marks the reserved fields as present

}  // namespace

void tavril_cpu_stream_state(StateStream &s) {
  const size_t start = s.offset();
  uint32_t regs[17] = {};
  uint16_t systemByte = 0, pendingLevel = 0;
  uint32_t usp = 0, ccr = 0;
  uint32_t magic = kCpuExtensionMagic, isp = 0, irqCycles = 0, stopped = 0;
  if (s.writing()) {
    for (int n = M68K_REG_D0; n <= M68K_REG_PC; ++n) regs[n] = m68k_get_register(&m68k_state, n);
    const uint32_t sr = m68k_get_register(&m68k_state, M68K_REG_SR);
    systemByte = uint16_t(sr & 0xFF00);
    pendingLevel = uint16_t((m68k_state.irq_pending >> 8) & 0xFF);
    usp = m68k_get_register(&m68k_state, M68K_REG_USP);
    ccr = sr & 0xFF;
    isp = m68k_get_register(&m68k_state, M68K_REG_ISP);
    irqCycles = m68k_state.irq_cycles;
    stopped = m68k_state.stop_state;
  }
  for (uint32_t &r : regs) s.u32(r);
  s.u16(systemByte);
  s.u16(pendingLevel);
  s.u32(usp);
  s.u32(ccr);
  s.u32(magic);
  s.u32(isp);
  s.u32(irqCycles);
  s.u32(stopped);
  s.reserved(size_t(TAVRIL_CPU_SECTION_BYTES) - (s.offset() - start));
  if (!s.reading()) return;

  // The status register first, with nothing pending, so that the stack
  // pointers land in the slots of the saved mode and no interrupt is taken.
  m68k_state.irq_pending = 0;
  m68k_state.stop_state = 0;
  m68k_set_register(M68K_REG_SR, (ccr & 0xFF) | (systemByte & 0xFF00));
  for (int n = M68K_REG_D0; n <= M68K_REG_PC; ++n) m68k_set_register(n, regs[n]);
  m68k_set_register(M68K_REG_USP, usp);
  if (magic == kCpuExtensionMagic) {
    m68k_set_register(M68K_REG_ISP, isp);
    m68k_state.irq_cycles = irqCycles;
    m68k_state.stop_state = stopped ? 1 : 0;
  } else {
    m68k_state.irq_cycles = 0;
  }
  m68k_state.irq_pending = uint32_t(pendingLevel & 0xFF & 7) << 8;
}
