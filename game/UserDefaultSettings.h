#pragma once

#include "game/SettingsAccess.h"

// The settings store of the engine (CCUserDefault) as the in-game rules see it.
class UserDefaultSettings final : public SettingsAccess {
 public:
  int getInt(const char *key, int defaultValue) override;
  void setInt(const char *key, int value) override;
  bool getBool(const char *key, bool defaultValue) override;
  void setBool(const char *key, bool value) override;
  static void flush();
};
