/*
 * Gathers the board's current video pointers, sizes and settings into one view returned by value.
 * A missing or empty tile or usage region gets size 0, so the renderers' bounds tests reject its
 * tiles. VRAM, palette and tile contents are not copied, only pointed to.
 */
#include "Emulator/tavril/video/tavril_render_view.h"

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/video/tavril_video.h"

static_assert(kTavrilBufferWidth == TAVRIL_RENDER_WIDTH && kTavrilBufferHeight == TAVRIL_RENDER_HEIGHT);

namespace {

constexpr int32_t kZoomTableBytes = 65536;

// A negative size gives 0 rather than a huge unsigned count.
uint32_t regionSize(const RomRegion &r) { return r.data && r.size > 0 ? uint32_t(r.size) : 0; }

}  // namespace

TavrilRenderView tavril_render_view() {
  TavrilRenderView v;
  v.buffer = tavril_render_buffer;
  v.vram = tavril_vram;
  v.palette = tavril_current_palette_rgb ? tavril_current_palette_rgb : tavril_palette_rgb[0];
  v.animCounter = tavril_video.animCounter;

  // The tile count is taken from the region as it is now, so that a region
  // read again (or emptied) is never indexed with a stale count.
  v.tiles = tavril_roms.tiles.data;
  // Rounds down, so a partial last tile is not counted: 300 bytes give 2.
  v.tileCount = regionSize(tavril_roms.tiles) / 128;
  v.sprUsage = tavril_roms.sprUsage.data;
  v.sprUsageSize = regionSize(tavril_roms.sprUsage);
  // drawSpan and sourceLines index up to 255 * 256 + 255 = 65535 without a check, so a shorter
  // table is withheld whole.
  v.zoomTable = tavril_roms.zoomTable.data && tavril_roms.zoomTable.size >= kZoomTableBytes ? tavril_roms.zoomTable.data
                                                                                           : nullptr;

  v.fixData = tavril_fix_source.tiles;
  v.fixDataSize = tavril_fix_source.tiles && tavril_fix_source.tilesSize > 0 ? uint32_t(tavril_fix_source.tilesSize) : 0;
  v.fixUsage = tavril_fix_source.usage;
  v.fixUsageSize = tavril_fix_source.usage && tavril_fix_source.usageSize > 0 ? uint32_t(tavril_fix_source.usageSize) : 0;
  v.fixIsCartridge = tavril_fix_selector == 1;
  v.cartFixSize = regionSize(tavril_roms.gameSfix);
  v.fixBankType = tavril_roms.fixBankType;
  return v;
}
