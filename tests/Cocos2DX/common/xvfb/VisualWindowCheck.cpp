// A window with a background of the resource kit, labels in the fallback and the wide
// faces and a menu of an image item and a label item. It reads its own pixels back and
// reports what it sees, and what the mouse did to the menu, to <out>/results.txt:
//   ready <image x> <image y> <label x> <label y>   item centres in window pixels
//   background <suffix>                            the variant whose colours are on screen
//   label-ink <n>                                  bright pixels where the fallback label stands
//   panel-ink <n>                                  bright pixels on the panel beside it
//   cjk-ink <n> cjk-differs <0|1>                  the wide face's ink and whether it differs
//                                                  from the fallback's boxes
//   image-activated, label-zoomed <scale>, label-activated
// A screenshot goes to <out>/screen.png.
//
//   visual_window_check <width> <height> <out>    (run in the folder of the program)
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdarg>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesFileUtilsLinux.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Emulator/picture/DisplayRecords.h"
#include "cocos2d.h"
#include "tests/platform/cocos/visual/TestImages.h"


USING_NS_CC;

namespace {

std::string g_out;
FILE *g_results = nullptr;

void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(g_results, format, args);
  va_end(args);
  std::fputc('\n', g_results);
  std::fflush(g_results);
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;  // bottom row first, as GL reads
  const unsigned char *at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
  bool bright(int x, int y) const {
    const unsigned char *p = at(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  }
};

// The node's content rectangle in framebuffer pixels (origin bottom left).
CCRect screenRect(CCNode *node) {
  const CCSize s = node->getContentSize();
  const CCPoint a = node->convertToWorldSpace(CCPoint(0, 0));
  const CCPoint b = node->convertToWorldSpace(CCPoint(s.width, s.height));
  return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

int countBright(const Pixels &px, const CCRect &r) {
  int n = 0;
  for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.origin.y + r.size.height); ++y)
    for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(r.origin.x + r.size.width); ++x)
      if (x >= 0 && y >= 0 && x < px.w && y < px.h && px.bright(x, y)) ++n;
  return n;
}

// Drawn last: reads the finished picture back once asked, before it is shown.
class Probe : public CCNode {
 public:
  std::function<void(const Pixels &)> onPixels;
  bool wanted = false;
  void draw() override {
    if (!wanted || !onPixels) return;
    wanted = false;
    const CCSize px = CCDirector::sharedDirector()->getOpenGLView()->getFrameSize();
    Pixels pixels;
    pixels.w = static_cast<int>(px.width);
    pixels.h = static_cast<int>(px.height);
    pixels.rgba.resize(static_cast<size_t>(pixels.w) * pixels.h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixels.w, pixels.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    onPixels(pixels);
  }
};

void saveScreenshot(const Pixels &px) {
  std::vector<unsigned char> flipped(px.rgba.size());
  const size_t row = static_cast<size_t>(px.w) * 4;
  for (int y = 0; y < px.h; ++y)
    std::copy_n(&px.rgba[static_cast<size_t>(px.h - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
  const std::vector<uint8_t> png = testimages::encodePng(px.w, px.h, 4, flipped);
  if (FILE *f = std::fopen((g_out + "/screen.png").c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}

class CheckScene : public CCScene {
 public:
  static CheckScene *create() {
    auto *s = new CheckScene();
    if (s->init()) {
      s->autorelease();
      return s;
    }
    delete s;
    return nullptr;
  }
  bool init() override;
  void draw() override;
  bool finished() const { return m_finished; }

  void onImage(CCObject *) { report("image-activated"); }
  void onLabel(CCObject *) {
    report("label-activated");
    m_finished = true;
  }

 private:
  void analyse(const Pixels &px);
  void reportReady();
  Probe *m_probe = nullptr;
  int m_frames = 0;
  bool m_finished = false;
  bool m_zoomReported = false;
  CCSprite *m_background = nullptr;
  CCLabelTTF *m_fallbackLabel = nullptr;
  CCLayerColor *m_panel = nullptr;
  CCLabelTTF *m_wide = nullptr;
  CCLabelTTF *m_boxes = nullptr;
  CCMenuItemSprite *m_imageItem = nullptr;
  KesCCMenuItemLabel *m_labelItem = nullptr;
};

bool CheckScene::init() {
  if (!CCScene::init()) return false;
  const CCSize win = CCDirector::sharedDirector()->getWinSize();
  m_background = loadBackground("bg_mainmenu");
  if (!m_background) return false;
  addChild(m_background, 0);

  // Black panels keep the labels' pixels apart from the background's.
  m_panel = CCLayerColor::create(ccc4(0, 0, 0, 255), win.width * 0.4f, win.height * 0.3f);
  m_panel->setPosition(CCPoint(win.width * 0.08f, win.height * 0.35f));
  addChild(m_panel, 1);
  m_fallbackLabel = CCLabelTTF::create("Fallback face", "fonts/NoSuchFace.ttf", 28);
  m_fallbackLabel->setAnchorPoint(CCPoint(0, 0));
  m_fallbackLabel->setPosition(CCPoint(10, m_panel->getContentSize().height * 0.6f));
  m_panel->addChild(m_fallbackLabel);

  // The CJK language's text font, and the same text in the fallback face.
  CCUserDefault::sharedUserDefault()->setIntegerForKey("language", 3);
  const char *cjkText = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
  m_wide = CCLabelTTF::create(cjkText, textFontName(), 28);
  m_boxes = CCLabelTTF::create(cjkText, "fonts/NoSuchFace.ttf", 28);
  m_wide->setAnchorPoint(CCPoint(0, 0));
  m_boxes->setAnchorPoint(CCPoint(0, 0));
  m_wide->setPosition(CCPoint(10, 10));
  m_boxes->setPosition(CCPoint(m_panel->getContentSize().width * 0.5f, 10));
  m_panel->addChild(m_wide);
  m_panel->addChild(m_boxes);

  m_imageItem = createMenuImageItem("btn_back_generic", this, menu_selector(CheckScene::onImage));
  if (!m_imageItem) return false;
  m_imageItem->setPosition(CCPoint(win.width * 0.7f, win.height * 0.6f));
  m_labelItem = KesCCMenuItemLabel::create(CCLabelTTF::create("Zoom", fontName(), 30), this,
                                           menu_selector(CheckScene::onLabel));
  m_labelItem->setPosition(CCPoint(win.width * 0.7f, win.height * 0.4f));
  CCMenu *menu = CCMenu::create(m_imageItem, m_labelItem, nullptr);
  menu->setPosition(CCPoint(0, 0));
  addChild(menu, 2);

  m_probe = new Probe();
  m_probe->init();
  m_probe->autorelease();
  m_probe->onPixels = [this](const Pixels &px) {
    saveScreenshot(px);
    analyse(px);
    reportReady();
  };
  addChild(m_probe, 10000);
  return true;
}

void CheckScene::reportReady() {
  const float h = CCDirector::sharedDirector()->getOpenGLView()->getFrameSize().height;
  const CCRect i = screenRect(m_imageItem), l = screenRect(m_labelItem);
  report("ready %d %d %d %d", static_cast<int>(i.getMidX()), static_cast<int>(h - i.getMidY()),
         static_cast<int>(l.getMidX()), static_cast<int>(h - l.getMidY()));
}

void CheckScene::draw() {
  CCScene::draw();
  if (++m_frames == 10) m_probe->wanted = true;
  if (m_labelItem->isSelected() && !m_zoomReported && !m_labelItem->getActionByTag(kZoomActionTag)) {
    report("label-zoomed %.2f", m_labelItem->getScale());
    m_zoomReported = true;
  }
}

// The background variant of each suffix, sampled where the picture shows its fill colour.
void CheckScene::analyse(const Pixels &px) {
  const char *suffixes[] = {"_16_10", "_16_9", "_4_3"};
  const float cs = CCDirector::sharedDirector()->getContentScaleFactor();
  int votes[3] = {0, 0, 0};
  const float corners[][2] = {{0.06f, 0.06f}, {0.94f, 0.06f}, {0.06f, 0.94f}, {0.94f, 0.94f}};
  CCImage *images[3];
  for (int i = 0; i < 3; ++i) images[i] = createImageWithSuffix("backgrounds/bg_mainmenu", suffixes[i]);
  for (const auto &c : corners) {
    // The screen pixel of this place of the picture on screen.
    const CCSize size = m_background->getContentSize();
    const CCPoint world = m_background->convertToWorldSpace(CCPoint(size.width * c[0], size.height * c[1]));
    const int sx = static_cast<int>(world.x), sy = static_cast<int>(world.y);
    if (sx < 0 || sy < 0 || sx >= px.w || sy >= px.h) continue;
    const unsigned char *screen = px.at(sx, sy);
    int best = -1;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 3; ++i) {
      if (!images[i]) continue;
      const int ix = static_cast<int>(images[i]->getWidth() * c[0]);
      const int iy = static_cast<int>(images[i]->getHeight() * (1 - c[1]));  // rows top first
      const unsigned char *p = images[i]->getData() + (static_cast<size_t>(iy) * images[i]->getWidth() + ix) * 4;
      const int d = std::abs(p[0] - screen[0]) + std::abs(p[1] - screen[1]) + std::abs(p[2] - screen[2]);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    if (best >= 0 && bestDistance < 40) ++votes[best];
  }
  (void)cs;
  for (CCImage *image : images)
    if (image) image->release();
  int winner = 0;
  for (int i = 1; i < 3; ++i)
    if (votes[i] > votes[winner]) winner = i;
  report("background %s", votes[winner] >= 3 ? suffixes[winner] : "none");

  const CCRect labelRect = screenRect(m_fallbackLabel);
  report("label-ink %d", countBright(px, labelRect));
  // An empty strip of the panel between the labels.
  const CCSize panel = m_panel->getContentSize();
  const CCPoint from = m_panel->convertToWorldSpace(CCPoint(10, panel.height * 0.45f));
  const CCPoint to = m_panel->convertToWorldSpace(CCPoint(panel.width * 0.45f, panel.height * 0.55f));
  report("panel-ink %d", countBright(px, CCRect(from.x, from.y, to.x - from.x, to.y - from.y)));

  // The wide face's glyphs against the fallback's boxes, cell by cell of the same size.
  const CCRect a = screenRect(m_wide), b = screenRect(m_boxes);
  const int w = static_cast<int>(std::min(a.size.width, b.size.width));
  const int h = static_cast<int>(std::min(a.size.height, b.size.height));
  int inkA = 0, differ = 0, either = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool pa = px.bright(static_cast<int>(a.origin.x) + x, static_cast<int>(a.origin.y) + y);
      const bool pb = px.bright(static_cast<int>(b.origin.x) + x, static_cast<int>(b.origin.y) + y);
      inkA += pa;
      either += pa || pb;
      differ += pa != pb;
    }
  }
  report("cjk-ink %d cjk-differs %d", inkA, either > 0 && differ * 10 > either * 3 ? 1 : 0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: visual_window_check <width> <height> <out>\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  g_out = argv[3];
  g_results = std::fopen((g_out + "/results.txt").c_str(), "w");
  if (!g_results || width <= 0 || height <= 0) return 2;

  KesFileUtilsLinux *files = KesFileUtilsLinux::install();
  files->archivePath = KesFileUtilsLinux::kArchiveName;
  files->absentNames.clear();
  files->setSearchPaths({"resources", ""});

  ScreenSizes &sizes = ScreenSizes::getInstance();
  sizes.landscapeWidth = width;
  sizes.landscapeHeight = height;

  CCEGLView *view = CCEGLView::sharedOpenGLView();
  view->setViewName("visual-check");
  view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  if (!view->isOpenGLReady()) {
    std::fprintf(stderr, "no window\n");
    return 3;
  }
  CCDirector *director = CCDirector::sharedDirector();
  director->setOpenGLView(view);
  view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), kResolutionNoBorder);
  director->setContentScaleFactor(2.0f);  // as the program runs

  CheckScene *scene = CheckScene::create();
  if (!scene) {
    std::fprintf(stderr, "the test scene could not be built\n");
    return 4;
  }
  director->runWithScene(scene);

  for (int frame = 0; frame < 200000 && !scene->finished() && !view->windowShouldClose(); ++frame) {
    director->mainLoop();
    view->pollEvents(0.002);
  }
  std::fclose(g_results);
  return 0;
}
