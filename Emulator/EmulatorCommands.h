#pragma once

#include <cstdint>
#include <string>

#include "Emulator/EmuCommand.h"

class EmulatorBase;

// Set by the three start commands: the running game is an online match.
// False at program start.
bool isOnlineMatch();
void setOnlineMatch(bool online);

// Boots a ROM set on the emulator thread. GameManager takes ownership of the
// emulator. post() blocks until the set is loaded; it creates GameManager (and
// with it the emulator thread) when nothing has yet, and runs the command at
// once when called on the emulator thread itself.
class EmulatorBootCmd : public EmuCommand {
 public:
  EmulatorBootCmd(EmulatorBase *emulator, std::string setName);
  ~EmulatorBootCmd() override;
  void execute() override;
  static void post(EmulatorBase *emulator, const char *setName = "brkvey");

 private:
  EmulatorBase *emulator_;
  std::string setName_;
};

class EmulatorStartSinglePlayerCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorStartMultiPlayerCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorStartGuestMultiPlayerCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorProcessNetworkEventsCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorPausePeerCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorUnpausePeerCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();          // queued
  static void postAndWait();   // blocking, as the in-game menu uses it
};

class EmulatorCleanDisconnectCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};

class EmulatorCharacterSelectCmd : public EmuCommand {
 public:
  EmulatorCharacterSelectCmd(int character, uint8_t flag, bool localOnly, int player)
      : character_(character), flag_(flag), localOnly_(localOnly), player_(player) {}
  void execute() override;
  static void post(int character, uint8_t flag, bool localOnly, int player);

 private:
  int character_;
  uint8_t flag_;
  bool localOnly_;
  int player_;  // 1 or 2
};

class EmulatorStageSelectCmd : public EmuCommand {
 public:
  explicit EmulatorStageSelectCmd(int stage) : stage_(stage) {}
  void execute() override;
  static void post(int stage);

 private:
  int stage_;
};

class EmulatorSetDifficultyCmd : public EmuCommand {
 public:
  explicit EmulatorSetDifficultyCmd(int difficulty) : difficulty_(difficulty) {}
  void execute() override;
  static void post(int difficulty);

 private:
  int difficulty_;
};

class EmulatorSetNbCreditsCmd : public EmuCommand {
 public:
  explicit EmulatorSetNbCreditsCmd(int credits) : credits_(credits) {}
  void execute() override;
  static void post(int credits);

 private:
  int credits_;
};

class EmulatorGalaxyLeaveCurrentLobbyCmd : public EmuCommand {
 public:
  void execute() override;
  static void post();
};
