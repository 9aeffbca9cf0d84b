#pragma once

#include <functional>

// Which of the 36 gallery illustrations are still locked. Illustration i
// (0 to 35) belongs to an achievement, two illustrations per achievement; it
// is locked while that achievement is. Without the achievement list (or its
// entry) an illustration counts as locked.
constexpr int kIllustrationCount = 36;
constexpr int kIllustrationsPerPage = 12;

bool illustrationLocked(int index);

// Tests: a source of the lock flags the achievement files cannot give (they
// unlock in pairs); null restores the achievement list.
void setIllustrationLockSource(std::function<bool(int index)> source);

// "tag" as stored may be stale or edited: any value outside 0-35 becomes the
// nearest index inside.
int clampIllustrationIndex(int index);
