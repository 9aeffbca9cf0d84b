#pragma once

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

enum ccLanguageType { kLanguageEnglish = 0, kLanguageChinese, kLanguageFrench, kLanguageItalian, kLanguageGerman,
                      kLanguageSpanish, kLanguageRussian, kLanguageKorean, kLanguageJapanese, kLanguageHungarian,
                      kLanguagePortuguese, kLanguageArabic };
enum TargetPlatform { kTargetWindows, kTargetLinux, kTargetMacOS, kTargetAndroid, kTargetIphone, kTargetIpad };

class CCApplicationProtocol {
 public:
  virtual ~CCApplicationProtocol() = default;
  // Called once by run() before the first frame; false ends run() at once.
  virtual bool applicationDidFinishLaunching() = 0;
  // The window was iconified / restored.
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void setAnimationInterval(double interval) = 0;
  virtual ccLanguageType getCurrentLanguage() = 0;
  virtual TargetPlatform getTargetPlatform() = 0;
};

// The application: the one object whose run() drives the frames. Constructing it
// makes it the shared application.
class CCApplication : public CCApplicationProtocol {
 public:
  CCApplication();
  ~CCApplication() override;

  static CCApplication *sharedApplication();

  // applicationDidFinishLaunching, then one director frame per animation interval
  // while the window is open; returns 0 when the window has closed (after the
  // director's end has run).
  virtual int run();
  void setAnimationInterval(double interval) override;
  double getAnimationInterval() const { return m_dAnimationInterval; }
  ccLanguageType getCurrentLanguage() override;
  TargetPlatform getTargetPlatform() override { return kTargetLinux; }

 protected:
  double m_dAnimationInterval = 1.0 / 60.0;
};

NS_CC_END
