/*
 * Converts RGB565 pictures to PNG data and back, leaving compression and checksums to zlib. On the
 * way out, encodeRgb565 builds the complete file in memory and writeRgb565 stores it; on the way
 * in, readRgb565 loads a file and decodeRgb565 collects its compressed data, inflates it, undoes
 * the row filters and packs the pixels. The encoder writes unfiltered rows only, while the decoder
 * accepts all five filter types.
 */
#include "tools/board/Png.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace tavril_png {
namespace {

void putBe32(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

uint32_t getBe32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The length counts the data alone, but the CRC covers type and data, so start is taken after the
// length is written.
void putChunk(std::vector<uint8_t> &out, const char type[4], const uint8_t *data, size_t size) {
  putBe32(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0L, out.data() + start, uInt(size + 4));
  putBe32(out, uint32_t(crc));
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Picks the neighbour closest to a + b - c. With a = 10, b = 20, c = 12 the estimate is 18, the
// distances are 8, 2 and 6, and b wins. Ties go to a, then b; the format fixes that order, so the
// comparisons cannot be swapped.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

}  // namespace

std::vector<uint8_t> encodeRgb565(const uint16_t *pixels, int width, int height, int pitch) {
  std::vector<uint8_t> out(kSignature, kSignature + 8);
  // An empty result is the failure signal writeRgb565 tests for.
  if (width <= 0 || height <= 0) return {};

  uint8_t ihdr[13];
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  const uint8_t head[13] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                            uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                            8,  // bit depth
                            2,  // colour type: RGB
                            0, 0, 0};
  std::memcpy(ihdr, head, sizeof ihdr);
  putChunk(out, "IHDR", ihdr, sizeof ihdr);

  // Raw scan lines, each with filter byte 0 (none).
  const size_t rowBytes = size_t(width) * 3 + 1;
  std::vector<uint8_t> raw(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y) {
    uint8_t *d = raw.data() + rowBytes * size_t(y);
    *d++ = 0;
    // The pitch counts pixels, not bytes, and may exceed the width; the extra pixels of a row are
    // skipped.
    const uint16_t *s = pixels + size_t(y) * size_t(pitch);
    for (int x = 0; x < width; ++x) {
      const unsigned c = s[x];
      // Green 33 becomes (33 << 2) | (33 >> 4) = 134, and the decoder's 134 >> 2 gives 33 again.
      const unsigned r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
      *d++ = uint8_t((r << 3) | (r >> 2));
      *d++ = uint8_t((g << 2) | (g >> 4));
      *d++ = uint8_t((b << 3) | (b >> 2));
    }
  }
  // compressBound gives the worst case for the buffer; compress2 then lowers packedSize to the
  // real length, which is what the chunk must use.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
  putChunk(out, "IDAT", packed.data(), packedSize);
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool writeRgb565(const std::string &path, const uint16_t *pixels, int width, int height, int pitch) {
  const std::vector<uint8_t> png = encodeRgb565(pixels, width, height, pitch);
  // Tested before fopen, which would otherwise truncate an existing file for nothing.
  if (png.empty()) return false;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so that the file is closed even after a short write; it can also report
  // data that failed to reach the disk.
  return (std::fclose(f) == 0) && ok;
}

bool decodeRgb565(const uint8_t *data, size_t size, Picture &out) {
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  size_t pos = 8;
  uint32_t width = 0, height = 0;
  int channels = 0;
  bool haveHeader = false, haveEnd = false;
  std::vector<uint8_t> packed;
  // Length, type and CRC take 12 bytes, so this condition also keeps size - pos - 12 below from
  // wrapping around.
  while (pos + 12 <= size) {
    const uint32_t len = getBe32(data + pos);
    if (len > size - pos - 12) return false;
    const uint8_t *type = data + pos + 4;
    const uint8_t *body = data + pos + 8;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len != 13) return false;
      width = getBe32(body);
      height = getBe32(body + 4);
      const uint8_t depth = body[8], colour = body[9], interlace = body[12];
      if (depth != 8 || interlace != 0 || body[10] != 0 || body[11] != 0) return false;
      if (colour == 2) channels = 3;
      else if (colour == 6) channels = 4;
      else return false;
      // The limits bound the buffer allocated from these numbers: at most 4096 rows of 4096 * 4 +
      // 1 bytes.
      if (width == 0 || height == 0 || width > 4096 || height > 4096) return false;
      haveHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The IDAT chunks together form one zlib stream that may be split anywhere, so they are
      // joined before inflating.
      packed.insert(packed.end(), body, body + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      haveEnd = true;
      break;
    }
    pos += size_t(len) + 12;
  }
  if (!haveHeader || !haveEnd) return false;

  const size_t stride = size_t(width) * size_t(channels);
  const size_t rowBytes = stride + 1;
  std::vector<uint8_t> raw(rowBytes * height);
  // Goes in as the buffer's capacity and comes back as the bytes produced; a stream that yields
  // too few rows is refused below.
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK) return false;
  if (rawSize != raw.size()) return false;

  // Undo the per-row filters in place.
  const int bpp = channels;
  // Rows run top to bottom and bytes left to right because each filter refers to neighbours that
  // must already be restored.
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t *row = raw.data() + rowBytes * y;
    const uint8_t filter = row[0];
    uint8_t *cur = row + 1;
    const uint8_t *prev = y ? raw.data() + rowBytes * (y - 1) + 1 : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // Stepping back a whole pixel pairs red with red; neighbours outside the picture count as 0.
      const int a = i >= size_t(bpp) ? cur[i - bpp] : 0;
      const int b = prev ? prev[i] : 0;
      const int c = (prev && i >= size_t(bpp)) ? prev[i - bpp] : 0;
      switch (filter) {
        case 0: break;
        case 1: cur[i] = uint8_t(cur[i] + a); break;
        case 2: cur[i] = uint8_t(cur[i] + b); break;
        // The sum is taken as int, so 200 + 100 halves to 150 instead of losing its carry.
        case 3: cur[i] = uint8_t(cur[i] + ((a + b) >> 1)); break;
        case 4: cur[i] = uint8_t(cur[i] + paeth(a, b, c)); break;
        default: return false;
      }
    }
  }

  // out is first touched here, so a failed decode leaves the caller's picture as it was.
  out.width = int(width);
  out.height = int(height);
  out.pixels.assign(size_t(width) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // s advances by channels, which steps over the alpha byte of RGBA pixels unread.
    const uint8_t *s = raw.data() + rowBytes * y + 1;
    for (uint32_t x = 0; x < width; ++x, s += channels) {
      out.pixels[size_t(y) * width + x] =
          uint16_t(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
    }
  }
  return true;
}

bool readRgb565(const std::string &path, Picture &out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return decodeRgb565(bytes.data(), bytes.size(), out);
}

}  // namespace tavril_png
