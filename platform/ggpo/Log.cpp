/*
 * Appends printf-style text to an optional log file that the first call opens and every call
 * flushes, so lines survive a crash.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/ggpo/GGPOSession.h"

void ggpoLog(const char *format, ...) {
  static FILE *file = [] {
    const char *path = std::getenv("GGPO_LOG_FILE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fflush(file);
}
