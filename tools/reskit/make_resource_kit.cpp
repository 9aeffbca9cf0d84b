// Writes the resource kit: placeholder images (each variant its own colour
// with its name written on it), short tones under every sound name, copies of
// installed fonts, the translation files of the eleven languages and the
// archive "datas" holding everything but the sounds.
//
//   make_resource_kit <manifest> <english strings> <resource folder>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_easy_font.h>

namespace {

// Reads a manifest line by line and turns each entry into one or more files under the output
// folder. Image, sound and font entries and the language files all end in writeBytes, which
// creates the parent folders and notes in a shared list which files belong in the archive. Packing
// walks that list and reads the files back from disk, so it has to come after everything else. The
// output folder must be set, with its trailing slash, before anything is written, because paths
// are formed by plain concatenation. An error ends the program at once through fail.
std::string outDir;
// Files that go into the archive, relative to the resource folder.
std::vector<std::string> archived;

[[noreturn]] void fail(const std::string &what) {
  std::cerr << "make_resource_kit: " << what << "\n";
  std::exit(1);
}

// Creates the folder before each slash, so "a/b/c" makes "a" and "a/b" but not "c". A path naming
// a folder must therefore end in a slash to have its last part created.
void makeDirs(const std::string &path) {
  // Starting at 1 skips the leading slash of an absolute path, which would otherwise give an empty
  // name to mkdir.
  for (size_t pos = 1; pos < path.size(); ++pos) {
    if (path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create " + part);
  }
}

void writeBytes(const std::string &rel, const std::string &bytes, bool archive) {
  const std::string path = outDir + rel;
  makeDirs(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
  if (archive) archived.push_back(rel);
}

// 32-bit FNV-1a. The arithmetic wraps modulo 2^32, and the result depends on the bytes alone, so a
// name keeps its colour and pitch from run to run.
uint32_t hashOf(const std::string &s) {
  uint32_t h = 2166136261u;
  // Going through unsigned char keeps bytes above 127 from being sign-extended, which would change
  // the hash between platforms.
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

struct Rgb {
  uint8_t r, g, b;
};

// A saturated colour from a hue in [0, 1).
Rgb hue(double h) {
  // Three cosines a third of a turn apart. Hue 0 gives red 220 with green and blue near 85.
  // Because cosine is periodic, callers may pass a sum above 1, as image does with its shift.
  const double r = 0.5 + 0.5 * std::cos(6.2831853 * h);
  const double g = 0.5 + 0.5 * std::cos(6.2831853 * (h - 1.0 / 3));
  const double b = 0.5 + 0.5 * std::cos(6.2831853 * (h - 2.0 / 3));
  // Channels stay between 40 and 220, so the fill remains distinct from the white border and the
  // black label.
  auto c = [](double v) { return static_cast<uint8_t>(40 + 180 * v); };
  return {c(r), c(g), c(b)};
}

class Picture {
 public:
  Picture(int w, int h, Rgb fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
        set(x, y, border ? Rgb{255, 255, 255} : fill);
      }
    }
  }
  void set(int x, int y, Rgb c) {
    // Pixels outside the picture are dropped. write relies on this when a label is wider than the
    // image even at scale 1.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t *p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  }
  // The text centred, as large as fits.
  void write(const std::string &text, Rgb colour) {
    // Each quad takes 64 bytes: four vertices of 16 bytes, holding x, y and z as floats and then a
    // four-byte colour.
    static char buffer[200000];
    std::string t = text.substr(0, 400);
    const int quads = stb_easy_font_print(0, 0, t.data(), nullptr, buffer, sizeof buffer);
    const int tw = stb_easy_font_width(t.data());
    const int th = 7;
    // An empty label has no width; returning here also avoids dividing by zero below.
    if (tw <= 0) return;
    // Width may fill 90 percent and height 60 percent, whichever limits first. A label 60 units
    // wide on 1280x800 gets min(1152/60, 480/7) = min(19, 68) = 19. The lower bound of 1 covers
    // pictures too small for the text.
    const int scale = std::max(1, std::min((w_ * 9 / 10) / tw, (h_ * 6 / 10) / th));
    const int ox = (w_ - tw * scale) / 2;
    const int oy = (h_ - th * scale) / 2;
    for (int q = 0; q < quads; ++q) {
      const float *v = reinterpret_cast<const float *>(buffer + q * 4 * 16);
      const int x0 = static_cast<int>(v[0]), y0 = static_cast<int>(v[1]);
      // Floats 8 and 9 are the x and y of the third vertex, the corner opposite the first, so the
      // two corners span the whole rectangle.
      const int x1 = static_cast<int>(v[8]), y1 = static_cast<int>(v[9]);
      for (int y = y0 * scale; y < y1 * scale; ++y) {
        for (int x = x0 * scale; x < x1 * scale; ++x) set(ox + x, oy + y, colour);
      }
    }
  }
  std::string encode(bool jpeg) const {
    std::string out;
    // The encoder may deliver its output in several pieces, so each call appends to the string
    // passed as context.
    auto sink = [](void *ctx, void *data, int size) {
      static_cast<std::string *>(ctx)->append(static_cast<const char *>(data), static_cast<size_t>(size));
    };
    const int ok = jpeg ? stbi_write_jpg_to_func(sink, &out, w_, h_, 4, px_.data(), 90)
                        : stbi_write_png_to_func(sink, &out, w_, h_, 4, px_.data(), w_ * 4);
    if (!ok) fail("cannot encode an image");
    return out;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

bool endsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One image file; the name (without folder) is written on it.
void image(const std::string &rel, int w, int h, double hueShift = 0.0) {
  const bool jpeg = endsWith(rel, ".jpg");
  // The hash covers the whole relative path, so equal file names in different folders can get
  // different colours. The result lies in 0 to 0.999.
  const double base = (hashOf(rel) % 1000) / 1000.0;
  Picture p(w, h, hue(base + hueShift));
  const size_t slash = rel.rfind('/');
  std::string label = slash == std::string::npos ? rel : rel.substr(slash + 1);
  // Cuts the extension at the last dot; without a dot rfind gives npos and the whole name stays.
  label = label.substr(0, label.rfind('.'));
  p.write(label, {0, 0, 0});
  writeBytes(rel, p.encode(jpeg), true);
}

// Each aspect-ratio variant its own colour.
void variants(const std::string &path, int w, int h, bool jpeg) {
  // The given size is used unchanged for 16:10, so it should have that ratio. 1280x800 gives
  // 1280x720 for 16:9 and, by integer division, 1066x800 for 4:3.
  const struct {
    const char *suffix;
    int w, h;
    double shift;
  } kinds[] = {{"_16_10", w, h, 0.0}, {"_16_9", w, w * 9 / 16, 0.33}, {"_4_3", h * 4 / 3, h, 0.66}};
  for (const auto &k : kinds) image(path + k.suffix + (jpeg ? ".jpg" : ".png"), k.w, k.h, k.shift);
}

// Takes a path without extension and writes the three state images of one button.
void button(const std::string &path, int w, int h) {
  image(path + ".png", w, h, 0.0);
  image(path + "_roll.png", w, h, 0.5);
  image(path + "_disabled.png", w, h, 0.25);
}

// Low byte first, as WAV requires on every host: 0x1234 becomes 34 12. put32 builds on this by
// writing the low half first.
void put16(std::string &s, uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}
void put32(std::string &s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v & 0xffff));
  put16(s, static_cast<uint16_t>(v >> 16));
}

// A tone whose pitch comes from the name; music walks through a short tune
// that ends where it starts, so it loops without a click.
void sound(const std::string &rel, double seconds, bool music) {
  const int rate = 44100;
  const int frames = static_cast<int>(seconds * rate);
  // Between 300 and 1199 Hz.
  const double pitch = 300.0 + hashOf(rel) % 900;
  std::string pcm;
  const double tune[] = {1.0, 1.25, 1.5, 1.25};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    double f = pitch;
    double amp = 0.3;
    if (music) {
      // Splits the length into four equal notes of 220, 275, 330 and 275 Hz. With 8 seconds the
      // changes fall at 2, 4 and 6 seconds, where the sines have completed whole cycles, so the
      // wave passes through zero there and at the end.
      f = 220.0 * tune[(i * 4 / frames) % 4];
    } else {
      amp *= 1.0 - static_cast<double>(i) / frames;  // fades out
    }
    const double v = amp * std::sin(6.283185307179586 * f * t);
    const int16_t left = static_cast<int16_t>(v * 32767);
    const int16_t right = static_cast<int16_t>(v * 0.8 * 32767);
    put16(pcm, static_cast<uint16_t>(left));
    put16(pcm, static_cast<uint16_t>(right));
  }
  std::string wav = "RIFF";
  // Counts everything after the first 8 bytes: 4 for "WAVE", 24 for the format chunk, 8 for the
  // data header, then the samples.
  put32(wav, static_cast<uint32_t>(36 + pcm.size()));
  wav += "WAVEfmt ";
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 2);  // stereo
  put32(wav, rate);
  // Bytes per second: two channels of two bytes make 4 per frame, so 176400.
  put32(wav, rate * 4);
  put16(wav, 4);
  put16(wav, 16);
  wav += "data";
  put32(wav, static_cast<uint32_t>(pcm.size()));
  wav += pcm;
  writeBytes(rel, wav, false);  // the audio system opens sounds by path
}

// An unreadable file gives the same empty string as an empty one; run and translations treat both
// as failure, and the font search moves on to its next candidate.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string xmlEscape(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

void translations(const std::string &stringsPath) {
  std::vector<std::pair<std::string, std::string>> english;
  std::istringstream in(readAll(stringsPath));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) fail("bad strings line: " + line);
    // Splitting at the first equals sign lets the text contain more of them: "a=b=c" gives key "a"
    // and text "b=c".
    english.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  if (english.empty()) fail("no English strings");
  // The program's own two-letter codes; English as written, the others
  // marked, Japanese and Chinese with CJK characters for the wide font.
  const std::pair<const char *, const char *> languages[] = {
      {"en", ""},          {"fr", "[FR] "}, {"jp", "\xE6\x97\xA5\xE6\x9C\xAC "}, {"zh", "\xE4\xB8\xAD\xE6\x96\x87 "},
      {"de", "[DE] "},     {"it", "[IT] "}, {"sp", "[ES] "},                      {"bp", "[PT] "},
      {"pl", "[PL] "},     {"ru", "[RU] "}, {"ko", "[KO] "}};
  for (const auto &[code, mark] : languages) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
    for (const auto &[key, text] : english) {
      xml += "  <string name=\"" + key + "\">" + xmlEscape(mark + text) + "</string>\n";
    }
    xml += "</resources>\n";
    writeBytes(std::string("translations/bk_strings_") + code + ".xml", xml, true);
  }
}

void archive() {
  const std::string path = outDir + "datas";
  // Building under another name leaves an existing archive in place until the new one is complete
  // and closed.
  const std::string temp = path + ".new";
  zipFile zf = zipOpen(temp.c_str(), APPEND_STATUS_CREATE);
  if (!zf) fail("cannot create " + temp);
  for (const std::string &rel : archived) {
    const std::string bytes = readAll(outDir + rel);
    // The loose copies sit under the search path "resources", so their
    // entries carry that prefix.
    const std::string entry = "resources/" + rel;
    zip_fileinfo info{};
    // Short-circuiting keeps the required order of open, write and close, and stops at the first
    // step that fails.
    if (zipOpenNewFileInZip(zf, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK ||
        zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zf) != ZIP_OK) {
      fail("cannot add " + entry);
    }
  }
  if (zipClose(zf, nullptr) != ZIP_OK) fail("cannot close " + temp);
  if (std::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename " + temp);
}

void run(const std::string &manifestPath) {
  std::istringstream manifest(readAll(manifestPath));
  if (manifest.str().empty()) fail("empty manifest " + manifestPath);
  std::string line;
  int lineNo = 0;
  while (std::getline(manifest, line)) {
    ++lineNo;
    std::istringstream f(line);
    std::string kind;
    if (!(f >> kind) || kind[0] == '#') continue;
    // Does not return, since fail exits; the code after each check can rely on its fields having
    // been read.
    auto bad = [&] { fail(manifestPath + ":" + std::to_string(lineNo) + ": " + line); };
    std::string path;
    int w = 0, h = 0;
    if (kind == "background" || kind == "background-jpg") {
      if (!(f >> path)) bad();
      variants("backgrounds/" + path, 1280, 800, kind == "background-jpg");
    } else if (kind == "variants" || kind == "variants-jpg") {
      if (!(f >> path >> w >> h)) bad();
      variants(path, w, h, kind == "variants-jpg");
    } else if (kind == "image") {
      if (!(f >> path >> w >> h)) bad();
      image(path, w, h);
    } else if (kind == "button") {
      if (!(f >> path >> w >> h)) bad();
      button(path, w, h);
    } else if (kind == "range") {
      std::string what;
      int first = 0, last = 0;
      if (!(f >> what >> path >> first >> last >> w >> h) || path.find("%d") == std::string::npos) bad();
      // Both ends are included, and a first above last writes nothing. "%d" is replaced once per
      // name: "item%d.png" from 1 to 3 gives item1.png, item2.png and item3.png.
      for (int n = first; n <= last; ++n) {
        std::string name = path;
        name.replace(name.find("%d"), 2, std::to_string(n));
        if (what == "button") {
          button(name, w, h);
        } else {
          image(name, w, h);
        }
      }
    } else if (kind == "sound") {
      double seconds = 0;
      std::string music;
      if (!(f >> path >> seconds) || seconds <= 0) bad();
      // The last word is optional; without it the string stays empty and the sound is a fading
      // tone.
      f >> music;
      sound(path, seconds, music == "music");
    } else if (kind == "font") {
      if (!(f >> path)) bad();
      std::string source, bytes;
      while (bytes.empty() && f >> source) bytes = readAll(source);
      if (bytes.empty()) fail("no installed font for " + path + " (run scripts/setup.sh)");
      writeBytes(path, bytes, true);
    } else {
      bad();
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: make_resource_kit <manifest> <english strings> <resource folder>\n";
    return 2;
  }
  outDir = argv[3];
  if (outDir.empty()) return 2;
  // The slash is needed both for joining names and for makeDirs to create the last folder.
  if (outDir.back() != '/') outDir += '/';
  makeDirs(outDir);
  run(argv[1]);
  translations(argv[2]);
  archive();
  return 0;
}
