#pragma once

#include <functional>
#include <string>

#include "Cocos2DX/common/BKCCLayerBase.h"

// A menu screen for tests and the pattern later screens follow: a title, a
// description line, and two grids of label buttons. Grid A (2 x 2, entries
// 0-3) sits above grid B (1 x 3, entries 4-6); columns wrap from A's top to
// B and from B's bottom to A, rows wrap within B. What happens is written to
// the log: "highlight <entry> cursor <c> sound <0|1>", "activate <entry>",
// "back".
class TestMenuScreen : public BKCCLayer<TestMenuScreen> {
 public:
  static constexpr int kEntries = 7;

  bool init() override;
  void onBack() override;
  void onEntryHighlighted(int entry, int cursor, bool playSound) override;

  void onButton(cocos2d::CCObject *sender);

  BKMenuItem *table() { return entries_; }
  NavGroup *grids() { return grids_; }
  cocos2d::CCMenuItem *itemOf(int entry) { return entryTable_[entry].item; }

  // Where the log lines go; standard output (flushed) by default.
  static std::function<void(const std::string &)> &log();
  // The background the screen asks for ("bg_settings" unless a test changes it).
  static std::string &backgroundName();

 private:
  BKMenuItem entryTable_[kEntries];
  NavGroup grids_[2];
};
