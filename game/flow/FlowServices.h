#pragma once

#include <cstdint>
#include <string>

namespace cocos2d {
class CCScene;
}

// What the menu flow's screens ask of the emulator runtime, the online service
// and the application. The default reaches the real ones; tests install one
// that records the requests in order.
class FlowServices {
 public:
  virtual ~FlowServices() = default;

  // Emulator commands (queued for the emulator thread, no waiting).
  virtual void startSinglePlayer();
  virtual void stageSelect(int stage);
  virtual void setDifficulty(int difficulty);
  virtual void setCredits(int credits);
  virtual void characterSelect(int character, uint8_t flag, bool localOnly, int player);
  virtual void cleanDisconnect();
  virtual void processNetworkEvents();
  // A new emulator booted with the set "brkvey"; blocks until it is loaded.
  virtual void bootEmulator();
  virtual bool onlineMatch();

  // The runtime's per-player and picture settings.
  virtual void setAutofire(int playerIndex, bool on);
  virtual int scanlineMode();
  virtual void setScanlineMode(int mode);
  virtual void setAspectMode(int mode);  // also marks the picture settings changed
  virtual bool filtering();
  virtual void setFiltering(bool on);     // marks them changed
  // Volume step 0..10: the emulator's volume in percent and the mixer's.
  virtual void applyVolume(int step);

  // The online service.
  virtual void startOnlineService();
  virtual bool onlineInitialised();
  virtual uint64_t currentLobby();
  // Leaves the current lobby and waits for the service to confirm, within
  // the service's bounded wait.
  virtual void leaveLobbyAndWait();
  virtual void shutdownOnlineService();
  virtual std::string invitationText();

  // The application.
  virtual bool isKeyDown(int virtualKey);
  virtual void quitApplication();
};

FlowServices &flowServices();
// Null restores the default.
void setFlowServices(FlowServices *services);

// The screens the main menu, the select mode screen and the splash screen
// create themselves rather than by scene id. Until each screen's own work
// lands, a stand-in naming it shows.
struct DirectScreens {
  cocos2d::CCScene *(*gallery)() = nullptr;
  cocos2d::CCScene *(*leaderboard)() = nullptr;
  cocos2d::CCScene *(*multiplayerSelect)() = nullptr;
  cocos2d::CCScene *(*party)() = nullptr;
};
DirectScreens &directScreens();
// The scene of one of them (a stand-in when unset).
cocos2d::CCScene *gallerySceneOrStandIn();
cocos2d::CCScene *leaderboardSceneOrStandIn();
cocos2d::CCScene *multiplayerSelectSceneOrStandIn();
cocos2d::CCScene *partySceneOrStandIn();
