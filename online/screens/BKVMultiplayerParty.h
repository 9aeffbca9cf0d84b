#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Emulator/EmuEvent.h"
#include "online/screens/OnlineScreens.h"
#include "platform/galaxy/GalaxyApi.h"

class BKMenuItemLabelButton;
class KesCCMenuItemLabel;

// The two-player room of an online match. The host creates the lobby and
// publishes the match settings; a guest arrives from the lobby browser
// (already in the lobby) or from an invitation (joins it here). When two
// members are present the host starts; both machines then fill the peer
// channel, take player 1 for the lobby owner and post the multiplayer start,
// whose connect event leads both to player select.
class BKVMultiplayerParty : public BKCCLayer<BKVMultiplayerParty>,
                            public EmulatorHandler,
                            public galaxy::api::ILobbyCreatedListener,
                            public galaxy::api::ILobbyEnteredListener,
                            public galaxy::api::ILobbyLeftListener,
                            public galaxy::api::ILobbyDataListener,
                            public galaxy::api::ILobbyMemberStateListener,
                            public galaxy::api::IOperationalStateChangeListener,
                            public galaxy::api::IAuthListener {
 public:
  using GalaxyID = galaxy::api::GalaxyID;
  enum Entry { kInvite, kStart, kBack, kPopupBack, kEntryCount };
  static constexpr int kLogOnWaitMs = 15000;
  static constexpr float kLobbyNameWidth = 400.0f;
  static constexpr float kSeatNameWidth = 150.0f;

  BKVMultiplayerParty();
  ~BKVMultiplayerParty() override;

  bool init() override;
  void onExit() override;
  void onBack() override;
  void onBackButton(cocos2d::CCObject *) { onBack(); }

  void startMatch(cocos2d::CCObject *sender);
  void onInviteButton(cocos2d::CCObject *sender);
  void createLobby();
  void joinInvitedLobby();
  void publishLobbyData();
  void refreshMembers();
  void showLobbyName(GalaxyID lobby);
  void showDisconnectedPopup(int reason);  // 0 peer gone, 1 service error

  // EmulatorHandler
  const char *name() const override { return "BKVMultiplayerParty"; }
  void emuConnect(const char *label, int player) override;
  void emuLobbyError() override;
  void emuExit() override;

  // Listeners (the service's processing thread).
  void OnLobbyCreated(const GalaxyID &lobby, galaxy::api::LobbyCreateResult result) override;
  void OnLobbyEntered(const GalaxyID &lobby, galaxy::api::LobbyEnterResult result) override;
  void OnLobbyLeft(const GalaxyID &lobby, galaxy::api::LobbyLeaveReason reason) override;
  void OnLobbyDataUpdated(const GalaxyID &lobby, const GalaxyID &member) override;
  void OnLobbyMemberStateChanged(const GalaxyID &lobby, const GalaxyID &member,
                                 galaxy::api::LobbyMemberStateChange change) override;
  void OnOperationalStateChanged(uint32_t state) override;
  // A refused sign-in ends the invitation's wait for the log-on.
  void OnAuthSuccess() override {}
  void OnAuthFailure(galaxy::api::FailureReason reason) override;
  void OnAuthLost() override {}

  // Test seams: what the start posts (default: the multiplayer start command),
  // and how long the invitation path waits for the log-on (a stepped clock
  // gives 0 and signals the state itself).
  static void (*postStartMultiPlayer)();
  static int logOnWaitMs;

  // For tests.
  GalaxyID lobbyId() const { return GalaxyID(lobbyId_.load()); }
  GalaxyID peerId() const { return GalaxyID(peerId_.load()); }
  bool matchStarted() const { return matchStarted_.load(); }
  bool isHost() const { return isHost_.load(); }
  bool popupShown() const { return popup_ != nullptr; }
  cocos2d::CCLabelTTF *lobbyNameLabel() const { return lobbyName_; }
  cocos2d::CCLabelTTF *seatName(int k) const { return seatName_[k]; }
  cocos2d::CCLabelTTF *popupLabel() const { return popupLabel_; }
  BKMenuItemLabelButton *errorButton() const { return errorButton_; }
  cocos2d::CCMenuItem *launchingNotice() const { return launching_; }
  KesCCMenuItemLabel *startLabel() const { return startLabel_; }
  BKMenuItemLabelButton *inviteButton() const { return invite_; }
  BKMenuItemLabelButton *backButton() const { return back_; }

 private:
  void registerListeners(bool on);
  void endLogOnWait(bool loggedOn);
  void leaveFor(int sceneId, SceneTransition transition);
  void onLobbyEnteredUi(bool ok);
  void goToMainMenu();
  void startAsFirstPlayer();
  void startAsSecondPlayer();
  void setStartActive(bool active);
  void showSeat(int k, const std::string &name);
  void emptySeat(int k);
  void restoreInputAfterError();

  cocos2d::CCLabelTTF *lobbyName_ = nullptr;
  cocos2d::CCLabelTTF *seatTitle_[2] = {};
  cocos2d::CCLabelTTF *seatName_[2] = {};
  cocos2d::CCSprite *notReady_[2] = {};
  cocos2d::CCSprite *ready_[2] = {};
  BKMenuItemLabelButton *errorButton_ = nullptr;
  cocos2d::CCMenuItem *launching_ = nullptr;
  KesCCMenuItemLabel *startLabel_ = nullptr;
  BKMenuItemLabelButton *invite_ = nullptr;
  BKMenuItemLabelButton *back_ = nullptr;
  cocos2d::CCSprite *startActive_ = nullptr;
  cocos2d::CCSprite *startInactive_ = nullptr;
  cocos2d::CCNode *popup_ = nullptr;
  cocos2d::CCLabelTTF *popupLabel_ = nullptr;

  std::atomic<bool> isHost_{false};
  std::atomic<uint64_t> lobbyId_{0};
  uint64_t invitedLobby_ = 0;
  std::mutex logOnMutex_;
  std::condition_variable logOnEvent_;
  bool logOnSignalled_ = false;
  std::atomic<bool> loggedOn_{false};
  uint64_t ownId_ = 0;
  std::atomic<uint64_t> peerId_{0};
  std::atomic<bool> matchStarted_{false};
  std::atomic<bool> startQueued_{false};
  bool registered_ = false;
  BKMenuItem entries_[kEntryCount];
  onlinescreens::UiHandOver ui_;
};
