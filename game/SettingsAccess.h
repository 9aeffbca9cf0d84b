#pragma once

// The settings the in-game rules read and write, by key, with a default at
// every read (the settings store of the front end backs it).
class SettingsAccess {
 public:
  virtual ~SettingsAccess() = default;
  virtual int getInt(const char *key, int defaultValue) = 0;
  virtual void setInt(const char *key, int value) = 0;
  virtual bool getBool(const char *key, bool defaultValue) = 0;
  virtual void setBool(const char *key, bool value) = 0;
};
