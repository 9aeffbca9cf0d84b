#pragma once

#include <string>

// The few engine services the emulator runtime uses. The engine layer installs
// its implementation at start-up; until then (and in tests) a built-in
// stand-in answers: a monotonic clock, no draw time, settings at their
// defaults and the current directory as the writable folder.
namespace engine {

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  // Seconds on a clock that never goes backwards.
  virtual double timeOfDay() = 0;
  // Seconds the UI thread spent in its last scene draw (0 when unknown).
  virtual double drawSceneTime() = 0;
  // The stored settings; the default is returned for a missing key.
  virtual int getIntegerForKey(const char *key, int defaultValue) = 0;
  virtual bool getBoolForKey(const char *key, bool defaultValue) = 0;
  // The per-user writable folder, ending in a separator.
  virtual std::string writablePath() = 0;
};

// The services in effect; never null.
EngineServices &services();

// Installs the engine's services (null restores the stand-in). The object must
// outlive every later use; install it before the emulator thread starts.
void installServices(EngineServices *services);

// The stand-in, usable as a base for test doubles.
class DefaultEngineServices : public EngineServices {
 public:
  double timeOfDay() override;
  double drawSceneTime() override { return 0.0; }
  int getIntegerForKey(const char *, int defaultValue) override { return defaultValue; }
  bool getBoolForKey(const char *, bool defaultValue) override { return defaultValue; }
  std::string writablePath() override { return "./"; }
};

}  // namespace engine
