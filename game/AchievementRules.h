#pragma once

#include <cstdint>

#include "game/SettingsAccess.h"
#include "online/SaveRecords.h"

// Play statistics kept in the settings, over all games.
struct PlayStatistics {
  int32_t ruskUsed = 0;   // first character
  int32_t vaniUsed = 0;   // third character
  int32_t dolenUsed = 0;  // second character
  int32_t pellUsed = 0;   // fourth character
  int32_t grenadesThrown = 0;
  int32_t soldiersKilled = 0;
  int32_t powsRescued = 0;
  bool machineGun = false;
  bool superGrenade = false;
  bool seekerRound = false;
  bool crawlerMine = false;
  bool bounceShot = false;
  bool flamer = false;
  bool rocketLauncher = false;
  bool laser = false;
  bool shotgun = false;

  bool allWeapons() const {
    return machineGun && superGrenade && seekerRound && crawlerMine && bounceShot && flamer && rocketLauncher &&
           laser && shotgun;
  }
};

// The setting key of every statistic, in the order they are written.
struct StatisticKey {
  const char *key;
  int32_t PlayStatistics::*counter;  // null for a flag
  bool PlayStatistics::*flag;        // null for a counter
};
extern const StatisticKey kStatisticKeys[16];

void loadStatistics(PlayStatistics &stats, SettingsAccess &settings);
void saveStatistics(const PlayStatistics &stats, SettingsAccess &settings);

// The mission-unlock bits ("missionunlock"). A bit set during this run stays
// set for the run even when the file cannot be written: every read ORs in
// the bits this run set.
class MissionUnlocks {
 public:
  static constexpr const char *kFileName = "missionunlock";
  explicit MissionUnlocks(SaveRecords *records = nullptr) : records_(records) {}
  BitRecord read();
  bool isUnlocked(int mission) { return bitIsSet(read(), mission); }
  void unlock(int mission);
  void forgetRun() { runBits_ = {}; }

 private:
  SaveRecords &records() { return records_ ? *records_ : saveRecords(); }
  SaveRecords *records_;
  BitRecord runBits_{};
};

// The process-wide record the in-game rules and the mission select screen share.
MissionUnlocks &missionUnlocks();

// Receives the unlock of an achievement by its position in the list.
class AchievementUnlocker {
 public:
  virtual ~AchievementUnlocker() = default;
  virtual void unlock(int index) = 0;
};

// What the running game's achievement events (ids 0..29) and scores mean.
class AchievementRules {
 public:
  AchievementRules(PlayStatistics &stats, AchievementUnlocker &unlocker, MissionUnlocks &missions)
      : stats_(stats), unlocker_(unlocker), missions_(missions) {}

  // One achievement event; ids outside 0..29 are ignored.
  void processEvent(int id);
  // The statistic thresholds, in their fixed order.
  void checkStatistics();
  // The score thresholds; 12 only in an online match.
  void checkHighScore(int32_t score, bool onlineMatch);

 private:
  static void increment(int32_t &counter) {
    if (counter < INT32_MAX) ++counter;
  }
  PlayStatistics &stats_;
  AchievementUnlocker &unlocker_;
  MissionUnlocks &missions_;
};
