/*
 * Holds the achievements in a global list and unlocks them in the online service and in the local
 * save records. buildAchievementList must run first: until then the list is empty and
 * unlockAchievement does nothing. Each object reads its locked state from the saved bits when
 * built, and unlock writes the bit and the progress slot back.
 */
#include "online/Achievement.h"

#include "online/GalaxyManager.h"

// The list owns its objects: clearing or rebuilding it deletes them, so a pointer taken from it
// must not be kept across either call.
std::vector<Achievement *> achievementList;

// A row's position is also its bit number and progress slot in the save files, so moving a row
// would give its saved state to another achievement. The last row must stay the meta achievement.
const AchievementRow kAchievementRows[kAchievementCount] = {
    {"BKV_001", "brakka_vey_001", 10},  {"BKV_002", "brakka_vey_002", 10},  {"BKV_003", "brakka_vey_003", 10},
    {"BKV_004", "brakka_vey_004", 30},  {"BKV_005", "brakka_vey_005", 10},  {"BKV_006", "brakka_vey_006", 50},
    {"BKV_007", "brakka_vey_007", 10},  {"BKV_008", "brakka_vey_008", 20},  {"BKV_009", "brakka_vey_009", 10},
    {"BKV_010", "brakka_vey_010", 20},  {"BKV_011", "brakka_vey_011", 30},  {"BKV_012", "brakka_vey_012", 10},
    {"BKV_013", "brakka_vey_013", 50},  {"BKV_014", "brakka_vey_014", 30},  {"BKV_015", "brakka_vey_015", 10},
    {"BKV_016", "brakka_vey_016", 20},  {"BKV_017", "brakka_vey_017", 30},  {"BKV_018", "brakka_vey_018", 30},
    {"BKV_019", "brakka_vey_019", 30},  {"BKV_020", "brakka_vey_020", 30},  {"BKV_021", "brakka_vey_021", 30},
    {"BKV_022", "brakka_vey_022", 30},  {"BKV_023", "brakka_vey_023", 30},  {"BKV_024", "brakka_vey_024", 30},
    {"BKV_025", "brakka_vey_025", 50},  {"BKV_026", "brakka_vey_026", 30},  {"BKV_027", "brakka_vey_027", 50},
    {"BKV_028", "brakka_vey_028", 100}, {"BKV_029", "brakka_vey_029", 100}, {"BKV_030", "brakka_vey_030", 100},
};

Achievement::Achievement(int index_, const char *serviceKey_, const char *labelKey_, int points_,
                         const AchievementContext &context)
    : labelKey(labelKey_), index(index_), serviceKey(serviceKey_), points(points_), context_(context) {
  locked = !bitIsSet(records().readBitRecord(kBitFile), index);
  title = context_.title ? context_.title(labelKey) : std::string(labelKey ? labelKey : "");
}

AchievementService &Achievement::service() {
  return context_.service ? *context_.service : GalaxyManager::getInstance().achievementService();
}

SaveRecords &Achievement::records() { return context_.records ? *context_.records : saveRecords(); }

void Achievement::unlock() {
  if (!locked) return;
  // Cleared before the check of the other rows, which then counts this one as unlocked. It also
  // ends the nested call for the last row, which finds itself no longer locked.
  locked = false;
  AchievementService &svc = service();
  if (svc.signedIn()) {
    svc.setAchievement(serviceKey);
    svc.storeStatsAndAchievements();
  }
  SaveRecords &store = records();
  BitRecord bits = store.readBitRecord(kBitFile);
  setBit(bits, index);
  // Written before the last row may unlock below, because that call reads the record again and
  // adds its own bit to it.
  store.writeBitRecord(kBitFile, bits);

  if (!achievementList.empty()) {
    Achievement *meta = achievementList.back();
    if (meta && meta->locked) {
      bool others = true;
      // The bound i + 1 leaves out the last row itself; an empty slot counts as locked.
      for (size_t i = 0; i + 1 < achievementList.size(); ++i)
        if (!achievementList[i] || achievementList[i]->locked) others = false;
      if (others) meta->unlock();
    }
  }

  progress = target;
  // Read only after the nested unlock, which writes a slot of its own; an earlier copy would
  // overwrite that slot.
  ProgressSlots slots = store.readProgress();
  if (index >= 0 && index < static_cast<int>(slots.size())) slots[static_cast<size_t>(index)] = target;
  store.writeProgress(slots);
}

void clearAchievementList() {
  for (Achievement *a : achievementList) delete a;
  achievementList.clear();
}

void buildAchievementList(const AchievementContext &context) {
  clearAchievementList();
  achievementList.reserve(kAchievementCount);
  for (int i = 0; i < kAchievementCount; ++i) {
    const AchievementRow &r = kAchievementRows[i];
    achievementList.push_back(new Achievement(i, r.serviceKey, r.labelKey, r.points, context));
  }
}

void unlockAchievement(int index) {
  if (index < 0 || index >= static_cast<int>(achievementList.size())) return;
  if (Achievement *a = achievementList[static_cast<size_t>(index)]) a->unlock();
}

int achievementForIllustration(int n) {
  static const int kOwners[18] = {0, 1, 2, 6, 8, 9, 11, 14, 7, 15, 21, 22, 23, 25, 3, 10, 13, 16};
  if (n < 1 || n > 36) return -1;
  // Two neighbouring illustrations share an achievement: 1 and 2 give entry 0, 35 and 36 give
  // entry 17, which is achievement 16.
  return kOwners[(n - 1) / 2];
}

namespace {
// The list lives to the end of the process.
struct AchievementListOwner {
  // Defined after achievementList in the same file and so destroyed before it, while the vector
  // can still be walked.
  ~AchievementListOwner() { clearAchievementList(); }
} achievementListOwner;
}  // namespace
