/*
 * Runs the frame loop and registers the shared application. After launch, run() alternates between
 * director frames and window events until the window asks to close, then ends the director's scene
 * and finalizes the autorelease pools. The language is read from the environment.
 */
#include "platform/cocos/platform/CCApplication.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/cocos/core/CCAutoreleasePool.h"
#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/platform/CCEGLView.h"

NS_CC_BEGIN

namespace {
CCApplication *g_sharedApplication = nullptr;

double monotonicSeconds() {
  using namespace std::chrono;
  // The steady clock never goes backwards, so a change of the system time cannot stall or rush the
  // frames.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

CCApplication::CCApplication() { g_sharedApplication = this; }

CCApplication::~CCApplication() {
  // If a later application has taken over the shared pointer, it stays registered.
  if (g_sharedApplication == this) g_sharedApplication = nullptr;
}

CCApplication *CCApplication::sharedApplication() { return g_sharedApplication; }

void CCApplication::setAnimationInterval(double interval) {
  if (interval > 0.0) m_dAnimationInterval = interval;
}

int CCApplication::run() {
  if (!applicationDidFinishLaunching()) return 0;
  CCEGLView *view = CCEGLView::sharedOpenGLView();
  CCDirector *director = CCDirector::sharedDirector();
  // Backdated by one interval so that the first frame is due at once when the director uses the
  // same interval.
  double last = monotonicSeconds() - m_dAnimationInterval;
  while (!view->windowShouldClose()) {
    const double interval = director->getAnimationInterval();
    const double now = monotonicSeconds();
    if (now - last >= interval) {
      // Timing restarts from now, so a late frame is not followed by a burst of catch-up frames.
      last = now;
      director->mainLoop();
      view->pollEvents(0.0);
    } else {
      // Events wake the loop; otherwise it sleeps until the next frame is due.
      view->pollEvents(interval - (now - last));
    }
  }
  // The window closed: the scenes leave the stage and the pool is drained.
  if (director->getRunningScene()) {
    director->end();
    director->mainLoop();
  }
  CCPoolManager::sharedPoolManager()->finalize();
  return 0;
}

ccLanguageType CCApplication::getCurrentLanguage() {
  const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char *value = nullptr;
  // The first variable that is set and not empty wins, in the usual locale precedence.
  for (const char *n : names) {
    value = std::getenv(n);
    if (value && *value) break;
  }
  if (!value || std::strlen(value) < 2) return kLanguageEnglish;
  struct Code {
    const char *code;
    ccLanguageType language;
  };
  static const Code codes[] = {{"zh", kLanguageChinese},   {"fr", kLanguageFrench},   {"it", kLanguageItalian},
                               {"de", kLanguageGerman},    {"es", kLanguageSpanish},  {"ru", kLanguageRussian},
                               {"ko", kLanguageKorean},    {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian},
                               {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic}};
  for (const Code &c : codes) {
    // Two letters decide: "pt_BR.UTF-8" gives Portuguese, while "en_US" matches no entry and falls
    // through to English.
    if (std::strncmp(value, c.code, 2) == 0) return c.language;
  }
  return kLanguageEnglish;
}

NS_CC_END
