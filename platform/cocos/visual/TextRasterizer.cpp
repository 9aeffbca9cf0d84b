/*
 * Turns a text request into line breaks, a pixel size and a coverage bitmap, using FreeType for
 * glyphs and fontconfig to find system families. Both measure and render go through layout, which
 * gets a face from faceFor, sets its pixel size and wraps the text, so measured and drawn sizes
 * agree. Faces are cached by name in faces_, with the fallback under the empty name. The public
 * methods that use the cache take mutex_, while faceFor and layout expect it to be held already;
 * the mutex is not recursive, so they must not call those public methods.
 */
#include "platform/cocos/visual/TextRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace cocos2d {
namespace visual {

namespace {

constexpr const char *kPackagedFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The extension is compared without regard to case, so "Title.TTF" counts as a font file.
bool endsWithTtf(const std::string &name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".ttf";
}

bool readWholeFile(const std::string &path, std::vector<uint8_t> &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file counts as a failed read.
  return !bytes.empty();
}

// The program's own fontconfig configuration, loaded on first use and released at exit.
class FontConfig {
 public:
  static FontConfig &shared() {
    static FontConfig instance;
    return instance;
  }
  ~FontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  // The file of the face fontconfig matches to a family; empty when nothing is configured.
  std::string fileFor(const std::string &family, int &index) {
    index = 0;
    // A failed load leaves config_ null, so the next call tries again.
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    if (!config_) return {};
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    // Both substitutions must run before FcFontMatch, which expects a completed pattern. The match
    // is the nearest font, so a family that is not installed can still yield a file.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config_, pattern, &result);
    std::string file;
    if (match) {
      FcChar8 *path = nullptr;
      // path points into match, so it is copied to a string before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char *>(path);
      int i = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch) index = i;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
  }

 private:
  FcConfig *config_ = nullptr;
};

std::string systemFontFile(const std::string &family, int &index) {
  return FontConfig::shared().fileFor(family, index);
}

}  // namespace

// The lead byte gives the number of continuation bytes, and each of those adds six bits. For E2 82
// AC, cp goes from 0x2 to 0x82 to 0x20AC.
std::vector<uint32_t> decodeUtf8(const std::string &text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    // Only the lead byte is skipped after a broken sequence, so the bytes behind it are examined
    // again. E2 82 followed by 'A' gives U+FFFD, U+FFFD, 'A'.
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Owns one reference to a FreeType face. The destructor body closes the face before the bytes
// member is destroyed, which matters because a memory face reads from that buffer for as long as
// it is open.
struct TextRasterizer::Face {
  FT_Face face = nullptr;
  std::vector<uint8_t> bytes;  // kept alive for memory faces
  FaceOrigin origin = FaceOrigin::None;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// The result of one layout pass. face is borrowed from faces_, so it is valid only while the lock
// is held and the cache is not cleared.
struct TextRasterizer::Layout {
  struct Line {
    std::vector<uint32_t> glyphs;  // code points
    int width = 0;
  };
  Face *face = nullptr;
  std::vector<Line> lines;
  int lineHeight = 0;
  int ascender = 0;
  int width = 0;
  int height = 0;
};

TextRasterizer &TextRasterizer::shared() {
  static TextRasterizer instance;
  return instance;
}

TextRasterizer::TextRasterizer() : fallbackPath_(kPackagedFallback) {
  FT_Library lib = nullptr;
  // If FreeType does not start, library_ stays null and faceFor returns null, so measure and
  // render report false.
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

TextRasterizer::~TextRasterizer() {
  // The faces belong to the library and must be closed before it is shut down.
  faces_.clear();
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void TextRasterizer::setFontSource(FontBytesSource source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = std::move(source);
}

void TextRasterizer::setFallbackFontPath(const std::string &path) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallbackPath_ = path;
  faces_.clear();  // names that led to the old fallback share its face
}

void TextRasterizer::clearFaces() {
  std::lock_guard<std::mutex> lock(mutex_);
  faces_.clear();
}

// Finds or loads the face for a name: a ".ttf" name goes to the byte source or the disk, another
// name to fontconfig, and the empty name to the fallback path and then a system sans face. A null
// result is not cached, so a later call tries again. The returned pointer belongs to faces_.
TextRasterizer::Face *TextRasterizer::faceFor(const std::string &fontName) {
  if (!library_) return nullptr;
  auto found = faces_.find(fontName);
  if (found != faces_.end()) return found->second.get();

  auto lib = static_cast<FT_Library>(library_);
  auto entry = std::make_unique<Face>();
  // Closes the face before releasing the bytes it may be reading.
  auto drop = [&entry] {
    if (entry->face) FT_Done_Face(entry->face);
    entry->face = nullptr;
    entry->bytes.clear();
  };
  if (fontName.empty()) {
    // The fallback face, shared under the empty name.
    int index = 0;
    if (FT_New_Face(lib, fallbackPath_.c_str(), 0, &entry->face) != 0) {
      entry->face = nullptr;
      const std::string file = systemFontFile("sans-serif", index);
      if (file.empty() || FT_New_Face(lib, file.c_str(), index, &entry->face) != 0) return nullptr;
    }
    entry->origin = FaceOrigin::Fallback;
  } else {
    if (endsWithTtf(fontName)) {
      const bool have =
          source_ ? source_(fontName, entry->bytes) : readWholeFile(fontName, entry->bytes);
      if (have && !entry->bytes.empty() &&
          FT_New_Memory_Face(lib, entry->bytes.data(), static_cast<FT_Long>(entry->bytes.size()), 0,
                             &entry->face) == 0)
        entry->origin = FaceOrigin::File;
      else
        entry->face = nullptr;
    } else {
      int index = 0;
      const std::string file = systemFontFile(fontName, index);
      if (!file.empty() && FT_New_Face(lib, file.c_str(), index, &entry->face) == 0)
        entry->origin = FaceOrigin::System;
      else
        entry->face = nullptr;
    }
    // A face that cannot be sized freely is as good as none.
    if (entry->face && !FT_IS_SCALABLE(entry->face)) drop();
    // Calls itself with the empty name to get the fallback, then takes an extra FreeType
    // reference. Each cache entry can then call FT_Done_Face on the shared face without closing it
    // for the others.
    if (!entry->face) {
      Face *fallback = faceFor(std::string());
      if (!fallback || FT_Reference_Face(fallback->face) != 0) return nullptr;
      entry->face = fallback->face;
      entry->origin = FaceOrigin::Fallback;
    }
  }
  Face *result = entry.get();
  faces_[fontName] = std::move(entry);
  return result;
}

FaceOrigin TextRasterizer::originOf(const std::string &fontName) {
  std::lock_guard<std::mutex> lock(mutex_);
  Face *f = faceFor(fontName);
  return f ? f->origin : FaceOrigin::None;
}

unsigned TextRasterizer::glyphIndex(const std::string &fontName, uint32_t codepoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  Face *f = faceFor(fontName);
  return f ? FT_Get_Char_Index(f->face, codepoint) : 0;
}

namespace {

int pixelSizeOf(const TextRequest &r) {
  const float px = r.fontSize * r.contentScale;
  // Written as a negated test so that NaN also ends up as 1. A 12 point font at scale 2 gives 24
  // pixels, and sizes above 2048 are capped.
  if (!(px >= 1.0f)) return 1;
  return static_cast<int>(std::lround(std::min(px, 2048.0f)));
}

// Advance of one code point in whole pixels, emboldened when asked.
int advanceOf(FT_Face face, uint32_t cp, bool bold) {
  if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
  if (bold) FT_GlyphSlot_Embolden(face->glyph);
  // FreeType advances are in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel,
  // so 672 (10.5 pixels) becomes 11.
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

}  // namespace

// Leaves the face set to the requested pixel size, and render depends on that when it loads the
// glyphs again. The size must be set on each call, since requests of other sizes, and names that
// fell back, share the same face.
bool TextRasterizer::layout(const TextRequest &request, Layout &out) {
  Face *face = faceFor(request.fontName);
  if (!face) return false;
  FT_Face ft = face->face;
  if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelSizeOf(request))) != 0) return false;
  out = Layout{};
  out.face = face;
  // Rounds up to whole pixels: 1000/64 = 15.6 becomes 16.
  out.lineHeight = static_cast<int>((ft->size->metrics.height + 63) >> 6);
  out.ascender = static_cast<int>((ft->size->metrics.ascender + 63) >> 6);
  if (out.lineHeight <= 0) out.lineHeight = pixelSizeOf(request);

  const std::vector<uint32_t> cps = decodeUtf8(request.text);
  // Starts with one paragraph, so even empty text yields one line.
  std::vector<Layout::Line> paragraphs(1);
  for (uint32_t cp : cps) {
    if (cp == '\n') {
      paragraphs.emplace_back();
      continue;
    }
    // Dropping '\r' makes "\r\n" act as a single break.
    if (cp == '\r') continue;
    paragraphs.back().glyphs.push_back(cp);
  }

  const int limit = request.boxWidth;
  for (auto &para : paragraphs) {
    if (limit <= 0) {
      for (uint32_t cp : para.glyphs) para.width += advanceOf(ft, cp, request.bold);
      out.lines.push_back(std::move(para));
      continue;
    }
    // Greedy wrapping: break at the last space that fits, else inside the word.
    Layout::Line line;
    // Index of the latest space in line, or -1; widthAtSpace is the line width including that
    // space.
    int lastSpace = -1;
    int widthAtSpace = 0;
    for (size_t i = 0; i < para.glyphs.size(); ++i) {
      const uint32_t cp = para.glyphs[i];
      const int adv = advanceOf(ft, cp, request.bold);
      // A space never starts a new line, so it may hang past the limit. A line also keeps at least
      // one glyph, so a glyph wider than the box still gets placed and the loop moves on.
      if (line.width + adv > limit && !line.glyphs.empty() && cp != ' ') {
        Layout::Line next;
        // The glyphs after the space move to the next line and the space itself is dropped. With a
        // limit of 50 and 10 per glyph, "aaa bbb" breaks at the second b: the line keeps "aaa" at
        // 40 - 10 = 30, and next starts as "b" at 50 - 40 = 10. Without a space, the line is cut
        // before the current glyph.
        if (lastSpace >= 0) {
          next.glyphs.assign(line.glyphs.begin() + lastSpace + 1, line.glyphs.end());
          next.width = line.width - widthAtSpace;
          line.glyphs.resize(static_cast<size_t>(lastSpace));
          line.width = widthAtSpace - advanceOf(ft, ' ', request.bold);
        }
        out.lines.push_back(std::move(line));
        line = std::move(next);
        lastSpace = -1;
      }
      line.glyphs.push_back(cp);
      line.width += adv;
      if (cp == ' ') {
        lastSpace = static_cast<int>(line.glyphs.size()) - 1;
        widthAtSpace = line.width;
      }
    }
    out.lines.push_back(std::move(line));
  }

  int widest = 0;
  for (const auto &l : out.lines) widest = std::max(widest, l.width);
  // Judged on the decoded text, so "\n" is not empty: with no box it is 0 wide and two lines high.
  const bool empty = cps.empty();
  out.width = request.boxWidth > 0 ? request.boxWidth : (empty ? 0 : widest);
  out.height = request.boxHeight > 0
                   ? request.boxHeight
                   : (empty ? 0 : out.lineHeight * static_cast<int>(out.lines.size()));
  return true;
}

bool TextRasterizer::measure(const TextRequest &request, int &width, int &height) {
  std::lock_guard<std::mutex> lock(mutex_);
  Layout l;
  width = height = 0;
  if (!layout(request, l)) return false;
  width = l.width;
  height = l.height;
  return true;
}

bool TextRasterizer::render(const TextRequest &request, TextBitmap &out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out = TextBitmap{};
  Layout l;
  if (!layout(request, l)) return false;
  // Nothing to draw still counts as success, with out left empty.
  if (l.width <= 0 || l.height <= 0) return true;
  out.width = l.width;
  out.height = l.height;
  out.alpha.assign(static_cast<size_t>(l.width) * l.height, 0);
  FT_Face ft = l.face->face;

  const int textHeight = l.lineHeight * static_cast<int>(l.lines.size());
  int top = 0;
  // Text taller than the box gives a negative top, for example (50 - 80) / 2 = -15, and the row
  // test below clips what falls outside.
  if (request.vAlign == TextVAlign::Center) top = (l.height - textHeight) / 2;
  else if (request.vAlign == TextVAlign::Bottom) top = l.height - textHeight;

  for (size_t li = 0; li < l.lines.size(); ++li) {
    const auto &line = l.lines[li];
    int pen = 0;
    if (request.hAlign == TextHAlign::Center) pen = (l.width - line.width) / 2;
    else if (request.hAlign == TextHAlign::Right) pen = l.width - line.width;
    const int baseline = top + static_cast<int>(li) * l.lineHeight + l.ascender;
    for (uint32_t cp : line.glyphs) {
      // Load flags, emboldening and advance rounding must match advanceOf, or the pen would drift
      // from the widths used for wrapping and alignment.
      if (FT_Load_Char(ft, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
      if (request.bold) FT_GlyphSlot_Embolden(ft->glyph);
      if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      const FT_Bitmap &bm = ft->glyph->bitmap;
      const int x0 = pen + ft->glyph->bitmap_left;
      // bitmap_top counts upwards from the baseline while rows count downwards, hence the
      // subtraction.
      const int y0 = baseline - ft->glyph->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = y0 + static_cast<int>(row);
        if (y < 0 || y >= out.height) continue;
        const unsigned char *src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t *dst = out.alpha.data() + static_cast<size_t>(y) * out.width;
        for (unsigned col = 0; col < bm.width; ++col) {
          const int x = x0 + static_cast<int>(col);
          if (x < 0 || x >= out.width) continue;
          // Neighbouring glyphs can overlap, so coverage is added and capped: 200 + 100 is stored
          // as 255.
          const int sum = dst[x] + src[col];
          dst[x] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
      }
      pen += static_cast<int>((ft->glyph->advance.x + 32) >> 6);
    }
  }
  return true;
}

}  // namespace visual
}  // namespace cocos2d
