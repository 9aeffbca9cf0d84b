#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cocos2d {
namespace visual {

// Reads the bytes of a font file named by the program (such as "fonts/Title.ttf");
// false when there is no such file.
using FontBytesSource = std::function<bool(const std::string &name, std::vector<uint8_t> &bytes)>;

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

struct TextRequest {
  std::string text;        // UTF-8; '\n' starts a new line
  std::string fontName;    // "*.ttf": a file through the byte source; else a system family
  float fontSize = 12.0f;  // in points
  float contentScale = 1.0f;  // pixels per point
  bool bold = false;
  int boxWidth = 0;   // pixels; 0: as wide as the longest line; else lines wrap at spaces
  int boxHeight = 0;  // pixels; 0: as high as the lines
  TextHAlign hAlign = TextHAlign::Center;
  TextVAlign vAlign = TextVAlign::Top;
};

// One byte of coverage per pixel, rows top to bottom.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
};

// Where a font name led.
enum class FaceOrigin { None, File, System, Fallback };

// Lays out and rasterises text with FreeType. Faces are loaded once per name and kept.
class TextRasterizer {
 public:
  static TextRasterizer &shared();

  TextRasterizer();
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer &) = delete;
  TextRasterizer &operator=(const TextRasterizer &) = delete;

  // The reader of ".ttf" names (by default the file of that name, relative to the
  // current folder). Faces already loaded stay.
  void setFontSource(FontBytesSource source);
  // The face used when a name leads nowhere. By default the packaged sans face.
  void setFallbackFontPath(const std::string &path);
  const std::string &fallbackFontPath() const { return fallbackPath_; }
  // Forgets every loaded face.
  void clearFaces();

  // The size in pixels the text takes; false when no face at all could be loaded.
  bool measure(const TextRequest &request, int &width, int &height);
  // Rasterises the text; an empty text gives an empty bitmap and true.
  bool render(const TextRequest &request, TextBitmap &out);
  // How the name resolves (loads the face when needed).
  FaceOrigin originOf(const std::string &fontName);
  // The glyph index the face of fontName gives codepoint (0 for a missing glyph).
  unsigned glyphIndex(const std::string &fontName, uint32_t codepoint);

 private:
  struct Face;
  struct Layout;
  Face *faceFor(const std::string &fontName);
  bool layout(const TextRequest &request, Layout &out);

  std::mutex mutex_;
  void *library_ = nullptr;  // FT_Library
  FontBytesSource source_;
  std::string fallbackPath_;
  std::map<std::string, std::unique_ptr<Face>> faces_;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string &text);

}  // namespace visual
}  // namespace cocos2d
