/*
 * Turns numbered game events and scores into achievement unlocks, mission unlocks and running
 * statistics. An event either unlocks directly or changes a statistic, after which all statistic
 * thresholds are checked again. Statistics live in a struct owned by the caller, who must load it
 * before play and save it afterwards, since event handling never writes the settings. Mission bits
 * are instead written to their record at once.
 */
#include "game/AchievementRules.h"

// Exactly one member pointer per row is set; loading and saving test the counter first and
// otherwise use the flag.
const StatisticKey kStatisticKeys[16] = {
    {"ruskUsed", &PlayStatistics::ruskUsed, nullptr},
    {"vaniUsed", &PlayStatistics::vaniUsed, nullptr},
    {"dolenUsed", &PlayStatistics::dolenUsed, nullptr},
    {"pellUsed", &PlayStatistics::pellUsed, nullptr},
    {"grenadesThrown", &PlayStatistics::grenadesThrown, nullptr},
    {"soldiersKilled", &PlayStatistics::soldiersKilled, nullptr},
    {"powsRescued", &PlayStatistics::powsRescued, nullptr},
    {"machineGun", nullptr, &PlayStatistics::machineGun},
    {"superGrenade", nullptr, &PlayStatistics::superGrenade},
    {"seekerRound", nullptr, &PlayStatistics::seekerRound},
    {"crawlerMine", nullptr, &PlayStatistics::crawlerMine},
    {"bounceShot", nullptr, &PlayStatistics::bounceShot},
    {"flamer", nullptr, &PlayStatistics::flamer},
    {"rocketLauncher", nullptr, &PlayStatistics::rocketLauncher},
    {"laser", nullptr, &PlayStatistics::laser},
    {"shotgun", nullptr, &PlayStatistics::shotgun},
};

// A key not yet stored is given the default 0 or false, overwriting what stats held.
void loadStatistics(PlayStatistics &stats, SettingsAccess &settings) {
  for (const StatisticKey &k : kStatisticKeys) {
    if (k.counter)
      stats.*k.counter = settings.getInt(k.key, 0);
    else
      stats.*k.flag = settings.getBool(k.key, false);
  }
}

void saveStatistics(const PlayStatistics &stats, SettingsAccess &settings) {
  for (const StatisticKey &k : kStatisticKeys) {
    if (k.counter)
      settings.setInt(k.key, stats.*k.counter);
    else
      settings.setBool(k.key, stats.*k.flag);
  }
}

BitRecord MissionUnlocks::read() {
  BitRecord r = records().readBitRecord(kFileName);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] |= runBits_[i];
  return r;
}

// The run bit is set first so that it survives a failed write. As read() merges all run bits, this
// write also retries any that failed earlier.
void MissionUnlocks::unlock(int mission) {
  setBit(runBits_, mission);
  BitRecord r = read();
  setBit(r, mission);
  records().writeBitRecord(kFileName, r);
}

MissionUnlocks &missionUnlocks() {
  static MissionUnlocks instance;
  return instance;
}

// Cases that return leave the statistics alone, so they skip the threshold check; cases that break
// have changed one.
void AchievementRules::processEvent(int id) {
  if (id < 0 || id > 29) return;
  // Ids 0 to 5 are mission numbers as well; of these only 2 also unlocks an achievement.
  if (id <= 5) missions_.unlock(id);
  switch (id) {
    case 2: unlocker_.unlock(4); return;
    case 6: unlocker_.unlock(28); return;
    case 7: increment(stats_.ruskUsed); break;
    // Event 8 is dolen and 9 is vani, the reverse of their order in PlayStatistics.
    case 8: increment(stats_.dolenUsed); break;
    case 9: increment(stats_.vaniUsed); break;
    case 10: increment(stats_.pellUsed); break;
    case 11: unlocker_.unlock(22); return;
    case 12: unlocker_.unlock(23); return;
    case 13: unlocker_.unlock(24); return;
    case 14: unlocker_.unlock(25); return;
    case 15: stats_.machineGun = true; break;
    case 16: stats_.superGrenade = true; break;
    case 17: stats_.seekerRound = true; break;
    case 18: stats_.crawlerMine = true; break;
    case 19: stats_.bounceShot = true; break;
    case 20: stats_.flamer = true; break;
    case 21: stats_.rocketLauncher = true; break;
    case 22: stats_.laser = true; break;
    case 23: stats_.shotgun = true; break;
    case 24: increment(stats_.grenadesThrown); break;
    case 25: unlocker_.unlock(5); return;
    case 26: unlocker_.unlock(27); return;
    case 27: unlocker_.unlock(21); return;
    case 28: increment(stats_.soldiersKilled); break;
    case 29: increment(stats_.powsRescued); break;
    default: return;  // the other mission ids
  }
  checkStatistics();
}

// Thresholds already passed fire again on each call: at 500 soldiers both 14 and 15 are unlocked,
// and 14 was at every kill since 100. The unlocker must accept repeats.
void AchievementRules::checkStatistics() {
  const PlayStatistics &s = stats_;
  if (s.ruskUsed > 0 && s.dolenUsed > 0 && s.vaniUsed > 0 && s.pellUsed > 0) unlocker_.unlock(0);
  if (s.ruskUsed >= 100) unlocker_.unlock(17);
  if (s.dolenUsed >= 100) unlocker_.unlock(18);
  if (s.vaniUsed >= 100) unlocker_.unlock(19);
  if (s.pellUsed >= 100) unlocker_.unlock(20);
  if (s.grenadesThrown >= 50) unlocker_.unlock(6);
  if (s.grenadesThrown >= 300) unlocker_.unlock(7);
  if (s.soldiersKilled >= 100) unlocker_.unlock(14);
  if (s.soldiersKilled >= 500) unlocker_.unlock(15);
  if (s.soldiersKilled >= 1000) unlocker_.unlock(16);
  if (s.powsRescued >= 10) unlocker_.unlock(1);
  if (s.powsRescued >= 100) unlocker_.unlock(2);
  if (s.powsRescued >= 1000) unlocker_.unlock(3);
  if (s.allWeapons()) unlocker_.unlock(13);
}

// Tiers add up: 500000 unlocks 8, 9 and 10, and an offline 1000000 gives just the same three.
void AchievementRules::checkHighScore(int32_t score, bool onlineMatch) {
  if (score >= 100000) unlocker_.unlock(8);
  if (score >= 200000) unlocker_.unlock(9);
  if (score >= 500000) unlocker_.unlock(10);
  if (onlineMatch && score >= 1000000) unlocker_.unlock(12);
}
