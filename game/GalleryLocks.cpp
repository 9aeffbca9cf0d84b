/*
 * Answers lock queries from a replaceable callback when one is set, and otherwise from the
 * achievement that owns the illustration.
 */
#include "game/GalleryLocks.h"

#include <utility>

#include "online/Achievement.h"

namespace {
std::function<bool(int)> &lockSource() {
  static std::function<bool(int)> source;
  return source;
}
}  // namespace

bool illustrationLocked(int index) {
  if (index < 0 || index >= kIllustrationCount) return true;
  if (lockSource()) return lockSource()(index);
  // The achievement lookup takes numbers from 1, so index 0 asks for illustration 1 and index 35
  // for 36.
  const int owner = achievementForIllustration(index + 1);
  if (owner < 0 || owner >= static_cast<int>(achievementList.size())) return true;
  const Achievement *a = achievementList[static_cast<size_t>(owner)];
  return !a || a->locked;
}

void setIllustrationLockSource(std::function<bool(int)> source) { lockSource() = std::move(source); }

int clampIllustrationIndex(int index) {
  if (index < 0) return 0;
  if (index >= kIllustrationCount) return kIllustrationCount - 1;
  return index;
}
