#pragma once

// What the emulator runtime needs of the online service. The online layer
// installs its implementation once it is initialised; with none installed the
// runtime pumps nothing and leaves no lobby.
class OnlineService {
 public:
  virtual ~OnlineService() = default;

  // Called by the emulator thread on every loop: runs the service's per-frame
  // processing (inside which its listener callbacks run) and whatever shutdown
  // the service has asked for.
  virtual void pumpFromEmulatorThread() = 0;

  // Leaves the lobby the user is in, if any.
  virtual void leaveCurrentLobby() = 0;
};

// The installed service, or null. Install and remove it while the emulator
// thread is idle or not yet started; removal must happen before the object dies.
OnlineService *onlineService();
void installOnlineService(OnlineService *service);
