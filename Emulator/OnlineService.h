#pragma once

#include <mutex>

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

// The one process-wide recursive lock around every run of the online
// service's per-frame processing, so that it never runs on two threads at
// once: the emulator thread's pump holds it for each pump, and the UI thread's
// wait-for-leave loops must hold it around each processing call they make.
// Recursive, because a listener callback inside the processing may run a
// nested wait-for-leave. Installing or removing the service also takes it.
std::recursive_mutex &onlineProcessingLock();
