#pragma once

#include <string>
#include <vector>

#include "online/SaveRecords.h"

// What an unlock tells the online service; only used while signed in.
class AchievementService {
 public:
  virtual ~AchievementService() = default;
  virtual bool signedIn() = 0;
  virtual void setAchievement(const char *serviceKey) = 0;  // then the last error is read
  virtual void storeStatsAndAchievements() = 0;            // likewise
};

// Where an achievement's pieces come from: the service, the save files and
// the localised titles. Null members take the process-wide defaults (the
// GalaxyManager, saveRecords() and the key itself as title).
struct AchievementContext {
  AchievementService *service = nullptr;
  SaveRecords *records = nullptr;
  std::string (*title)(const char *labelKey) = nullptr;
};

class Achievement {
 public:
  static constexpr const char *kBitFile = "achievements";

  Achievement(int index, const char *serviceKey, const char *labelKey, int points,
              const AchievementContext &context = {});

  // Unlocks once: the service is told while signed in, the local bit and
  // progress slot are written in every case, and the last row unlocks by
  // itself once every other row is unlocked.
  void unlock();

  const char *labelKey;
  int index;
  const char *serviceKey;
  int points;
  bool locked;
  std::string title;
  int progress = 0;
  int target = 1;

 private:
  AchievementService &service();
  SaveRecords &records();
  AchievementContext context_;
};

// The 30 achievements in row order (row i has index i); the last is the meta
// achievement.
extern std::vector<Achievement *> achievementList;

constexpr int kAchievementCount = 30;
struct AchievementRow {
  const char *serviceKey;
  const char *labelKey;
  int points;
};
extern const AchievementRow kAchievementRows[kAchievementCount];

// Fills achievementList from the rows (replacing what it held); each row
// reads its locked state from the "achievements" file.
void buildAchievementList(const AchievementContext &context = {});
void clearAchievementList();

// Unlocks the achievement at index; an index outside the list does nothing.
void unlockAchievement(int index);

// The achievement whose locking keeps gallery illustration n (1..36) locked,
// or -1 for a number outside the gallery.
int achievementForIllustration(int n);
