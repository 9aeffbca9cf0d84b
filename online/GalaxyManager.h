#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Emulator/OnlineService.h"
#include "online/Achievement.h"
#include "platform/galaxy/GalaxyApi.h"

// A lobby id from a connection text (the command line's "+connect_" tail or
// a game-join request): the run of decimal digits at its start, at most 20
// of them. No digit, a longer run or a value beyond 64 bits gives 0 (none).
galaxy::api::GalaxyID parseLobbyId(const char *text);

// How the manager reaches the service instance; the default is GalaxyFactory.
struct GalaxyBackend {
  galaxy::api::IGalaxy *(*create)() = nullptr;
  galaxy::api::IGalaxy *(*get)() = nullptr;
  void (*reset)() = nullptr;
  galaxy::api::IErrorManager *(*errors)() = nullptr;
};

// The time a leave-and-wait counts with: seconds, and a sleep between passes.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual double now() = 0;
  virtual void sleepMilliseconds(int ms) = 0;
};

// The program's one wrapper of the online service: sign-in, identity,
// friends, the current lobby, leaderboard scores, leaving lobbies, and the
// 18 notifications it listens to. Listener callbacks change only plain data;
// UI work they ask for (the party screen after a game-join request) is handed
// to the UI thread and runs on its next frame.
class GalaxyManager final : public galaxy::api::IAuthListener,
                            public galaxy::api::IFriendListListener,
                            public galaxy::api::IUserStatsAndAchievementsRetrieveListener,
                            public galaxy::api::IAchievementChangeListener,
                            public galaxy::api::IStatsAndAchievementsStoreListener,
                            public galaxy::api::ILeaderboardsRetrieveListener,
                            public galaxy::api::ILeaderboardEntriesRetrieveListener,
                            public galaxy::api::ILeaderboardScoreUpdateListener,
                            public galaxy::api::ILobbyListListener,
                            public galaxy::api::ILobbyCreatedListener,
                            public galaxy::api::ILobbyEnteredListener,
                            public galaxy::api::ILobbyLeftListener,
                            public galaxy::api::ILobbyMemberStateListener,
                            public galaxy::api::ILobbyMessageListener,
                            public galaxy::api::ILobbyDataListener,
                            public galaxy::api::ILobbyOwnerChangeListener,
                            public galaxy::api::IOperationalStateChangeListener,
                            public galaxy::api::IGameJoinRequestedListener,
                            public OnlineService {
 public:
  using GalaxyID = galaxy::api::GalaxyID;

  static constexpr size_t kInvitationSize = 256;
  static constexpr double kLeaveWaitSeconds = 15.0;
  static constexpr int kLeaveWaitSleepMs = 10;
  static constexpr uint32_t kLobbyMessageLimit = 2048;
  static constexpr uint32_t kLobbyDataBufferSize = 2048;
  static constexpr int kListenerCount = 18;

  static GalaxyManager &getInstance();

  // A manager of its own (tests); the process uses getInstance().
  GalaxyManager();
  // Touches no engine object and no service: the process calls teardown()
  // while the engine still runs.
  ~GalaxyManager() override;

  bool initialize();
  void shutdown();
  // Shuts the service down and drops every hand-over still queued; safe to
  // call more than once. The application's quit calls it.
  void teardown();

  void parseConnectArgument(const char *commandLine);
  void submitLeaderboardScore(int index, int score);
  void leaveLobby(const GalaxyID &lobby);
  // Leaves the current lobby and runs the service's processing until the
  // lobby-left notification arrives, at most kLeaveWaitSeconds; after that
  // the leave is given up (leaving and the current lobby cleared).
  // Returns true when the notification ended the wait.
  bool leaveAndWait();
  void goToPartyScene();

  // --- seams -------------------------------------------------------------
  void setBackend(const GalaxyBackend &backend);  // default: GalaxyFactory
  void setClock(WaitClock *clock);                // null: the steady clock
  void setClientCredentials(const char *clientId, const char *clientSecret);
  // Where UI-thread work goes: by default the engine's hand-over queue, which
  // the director drains at the start of its next frame; with none (null) the
  // work runs at once on the calling thread.
  void setUiPoster(std::function<void(std::function<void()>)> poster);
  // What goToPartyScene shows (the party screen, built by the online screens).
  void setPartySceneLauncher(std::function<void()> launcher);
  // Run by a game-join request before leaving (closes a running match).
  void setCleanDisconnect(std::function<void()> disconnect);

  // OnlineService, for the emulator thread.
  void pumpFromEmulatorThread() override;
  void leaveCurrentLobby() override;

  AchievementService &achievementService() { return achievementService_; }
  // The service instance for the online screens (null when there is none),
  // and the last-error read they make after each call.
  galaxy::api::IGalaxy *service() { return instance(); }
  void readError() { readLastError(); }

  // --- state read by the screens -------------------------------------------
  std::string invitationText() const;
  void setInvitationText(const char *text);
  void clearInvitationText() { setInvitationText(""); }
  std::string personaName() const;
  std::vector<GalaxyID> friendIds() const;  // own id first
  int friendIdCount() const;

  std::atomic<uint64_t> currentLobby{0};
  std::atomic<uint64_t> ownUserId{0};
  std::atomic<bool> initialised{false};
  std::atomic<int32_t> leaving{0};
  std::atomic<bool> shutdownRequested{false};
  std::atomic<bool> signedIn{false};
  std::atomic<bool> loggedOn{false};
  // The service refused the last sign-in (no log-on notice will follow it).
  std::atomic<bool> signInRefused{false};

  // --- listeners -------------------------------------------------------------
  void OnAuthSuccess() override;
  void OnAuthFailure(galaxy::api::FailureReason) override {
    signedIn.store(false);
    signInRefused.store(true);
  }
  void OnAuthLost() override { signedIn.store(false); }
  void OnFriendListRetrieveSuccess() override;
  void OnFriendListRetrieveFailure(galaxy::api::FailureReason) override {}
  void OnUserStatsAndAchievementsRetrieveSuccess(const GalaxyID &) override {}
  void OnUserStatsAndAchievementsRetrieveFailure(const GalaxyID &, galaxy::api::FailureReason) override {}
  void OnAchievementUnlocked(const char *) override {}
  void OnUserStatsAndAchievementsStoreSuccess() override {}
  void OnUserStatsAndAchievementsStoreFailure(galaxy::api::FailureReason) override {}
  void OnLeaderboardsRetrieveSuccess() override {}
  void OnLeaderboardsRetrieveFailure(galaxy::api::FailureReason) override {}
  void OnLeaderboardEntriesRetrieveSuccess(const char *, uint32_t) override {}
  void OnLeaderboardEntriesRetrieveFailure(const char *, galaxy::api::FailureReason) override {}
  void OnLeaderboardScoreUpdateSuccess(const char *, int32_t, uint32_t, uint32_t) override {}
  void OnLeaderboardScoreUpdateFailure(const char *, int32_t, galaxy::api::FailureReason) override {}
  void OnLobbyList(uint32_t, galaxy::api::LobbyListResult) override {}
  void OnLobbyCreated(const GalaxyID &, galaxy::api::LobbyCreateResult) override {}
  void OnLobbyEntered(const GalaxyID &lobby, galaxy::api::LobbyEnterResult result) override;
  void OnLobbyLeft(const GalaxyID &lobby, galaxy::api::LobbyLeaveReason reason) override;
  void OnLobbyMemberStateChanged(const GalaxyID &, const GalaxyID &, galaxy::api::LobbyMemberStateChange) override {}
  void OnLobbyMessageReceived(const GalaxyID &lobby, const GalaxyID &sender, uint32_t messageId,
                              uint32_t messageLength) override;
  void OnLobbyDataUpdated(const GalaxyID &lobby, const GalaxyID &member) override;
  void OnLobbyOwnerChanged(const GalaxyID &lobby, const GalaxyID &newOwner) override;
  void OnOperationalStateChanged(uint32_t operationalState) override;
  void OnGameJoinRequested(const GalaxyID &user, const char *connectionString) override;

  // The 18 registrations in their order, with their type numbers.
  struct Registration {
    galaxy::api::ListenerType type;
    galaxy::api::IGalaxyListener *listener;
  };
  void registrations(Registration out[kListenerCount]);

 private:
  class ServiceForAchievements final : public AchievementService {
   public:
    explicit ServiceForAchievements(GalaxyManager &m) : m_(m) {}
    bool signedIn() override { return m_.signedIn.load(); }
    void setAchievement(const char *key) override;
    void storeStatsAndAchievements() override;

   private:
    GalaxyManager &m_;
  };

  galaxy::api::IGalaxy *instance();
  void readLastError();
  void processOnce();
  void postToUi(std::function<void()> work);

  GalaxyBackend backend_;
  WaitClock *clock_ = nullptr;
  std::string clientId_;
  std::string clientSecret_;
  std::function<void(std::function<void()>)> uiPoster_;
  std::function<void()> partySceneLauncher_;
  std::function<void()> cleanDisconnect_;
  std::atomic<bool> partySceneQueued_{false};
  std::atomic<bool> tornDown_{false};

  mutable std::mutex dataMutex_;  // the invitation text, persona name and friend ids
  char invitation_[kInvitationSize] = {};
  std::string personaName_;
  std::vector<GalaxyID> friendIds_;

  ServiceForAchievements achievementService_{*this};
};

// The process's command line, arguments joined by single spaces.
std::string processCommandLine();
