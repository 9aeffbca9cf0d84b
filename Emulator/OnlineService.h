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

// The installed service, or null. Installing and removing are safe from any
// thread: both wait for a pump in progress, so once the service is removed no
// pump runs on it and the object may die.
OnlineService *onlineService();
void installOnlineService(OnlineService *service);
