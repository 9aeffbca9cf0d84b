/*
 * Builds paths by plain concatenation onto the game base or the engine's writable folder.
 */
#include "Emulator/ResourcePaths.h"

#include "platform/cocos/EngineSeam.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A function-local static is built on first use, so callers do not depend on initGamePath() having
// run.
std::string &gameBase() {
  static std::string base = "resources/game/";
  return base;
}

// A null tail yields a copy of head. Allocation failure aborts, so the result is never null.
char *joinNew(const std::string &head, const char *tail) {
  const size_t a = head.size();
  const size_t b = tail ? std::strlen(tail) : 0;
  char *out = static_cast<char *>(std::malloc(a + b + 1));
  if (!out) std::abort();
  std::memcpy(out, head.data(), a);
  if (b) std::memcpy(out + a, tail, b);
  out[a + b] = '\0';
  return out;
}

}  // namespace

namespace ResourcePaths {

void initGamePath() { gameBase() = "resources/game/"; }

char *gameFile(const char *name) { return joinNew(gameBase(), name); }

char *writablePath() { return joinNew(engine::services().writablePath(), nullptr); }

char *writableFile(const char *name) { return joinNew(engine::services().writablePath(), name); }

}  // namespace ResourcePaths
