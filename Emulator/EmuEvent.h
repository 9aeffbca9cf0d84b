#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Happenings reported to the front end. Events are posted from any thread into
// one process-wide queue and drained on the UI thread into the registered
// handler by double dispatch: the handler asks the event to accept it and the
// event calls the handler's operation for its own type.

class EmuEvent {
 public:
  virtual ~EmuEvent() = default;
};

template <typename E>
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void handle(const E &event) = 0;
};

template <typename H>
class HandledBy {
 public:
  virtual ~HandledBy() = default;
  virtual void accept(H &handler) const = 0;
};

class EmulatorStartEvent;
class EmulatorEndIntroEvent;
class EmulatorEndHowToPlayEvent;
class EmulatorExitEvent;
class EmulatorGameOverEvent;
class EmulatorHighScoreEvent;
class EmulatorPauseEvent;
class EmulatorConnectEvent;
class EmulatorLobbyErrorEvent;
class EmulatorAchievementEvent;
class EmulatorAchievementProgressEvent;
class EmulatorCloseP2PEvent;
class EmulatorShowWaitEvent;

// One typed operation per event kind. Every one is empty here except the exit
// event's, which a concrete handler must provide.
class EmulatorEventHandler : public Handler<EmulatorStartEvent>,
                             public Handler<EmulatorEndIntroEvent>,
                             public Handler<EmulatorEndHowToPlayEvent>,
                             public Handler<EmulatorExitEvent>,
                             public Handler<EmulatorGameOverEvent>,
                             public Handler<EmulatorHighScoreEvent>,
                             public Handler<EmulatorPauseEvent>,
                             public Handler<EmulatorConnectEvent>,
                             public Handler<EmulatorLobbyErrorEvent>,
                             public Handler<EmulatorAchievementEvent>,
                             public Handler<EmulatorAchievementProgressEvent>,
                             public Handler<EmulatorCloseP2PEvent>,
                             public Handler<EmulatorShowWaitEvent> {
 public:
  void handle(const EmulatorStartEvent &) override {}
  void handle(const EmulatorEndIntroEvent &) override {}
  void handle(const EmulatorEndHowToPlayEvent &) override {}
  void handle(const EmulatorExitEvent &) override = 0;
  void handle(const EmulatorGameOverEvent &) override {}
  void handle(const EmulatorHighScoreEvent &) override {}
  void handle(const EmulatorPauseEvent &) override {}
  void handle(const EmulatorConnectEvent &) override {}
  void handle(const EmulatorLobbyErrorEvent &) override {}
  void handle(const EmulatorAchievementEvent &) override {}
  void handle(const EmulatorAchievementProgressEvent &) override {}
  void handle(const EmulatorCloseP2PEvent &) override {}
  void handle(const EmulatorShowWaitEvent &) override {}
};

// Base of every event class: derives from EmuEvent and accepts the handler
// with its own type.
template <typename E>
class EmulatorEvent : public EmuEvent, public HandledBy<EmulatorEventHandler> {
 public:
  void accept(EmulatorEventHandler &handler) const override {
    static_cast<Handler<E> &>(handler).handle(static_cast<const E &>(*this));
  }
};

// The handler side seen by the queue.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  virtual void handle(EmuEvent *event) = 0;
};

// A screen's handler: every typed operation becomes one virtual operation with
// the payload unpacked.
class EmulatorHandler : public EventHandler, public EmulatorEventHandler {
 public:
  void handle(EmuEvent *event) override;
  virtual const char *name() const = 0;

  // A screen that registers must override it. Reaching the default (a start
  // event delivered to a screen that cannot start the game) fails an assertion
  // in debug builds; release builds log it and ignore the event.
  virtual void emuStart();
  virtual void emuEndIntro(bool /*endedByUser*/) {}
  virtual void emuEndHowToPlay(bool /*endedByUser*/) {}
  virtual void emuExit() {}
  virtual void emuGameOver() {}
  virtual void emuHighScore(int /*score*/, int /*player*/) {}
  virtual void emuPause() {}
  virtual void emuConnect(const char * /*label*/, int /*localPlayer*/) {}
  virtual void emuLobbyError() {}
  virtual void emuAchievement(int /*id*/) {}
  virtual void emuAchievementProgress(int, int) {}
  virtual void emuCloseP2P(const uint64_t * /*peerId*/) {}
  virtual void emuShowWait(bool /*show*/, int /*reason*/) {}

  void handle(const EmulatorStartEvent &) override;
  void handle(const EmulatorEndIntroEvent &) override;
  void handle(const EmulatorEndHowToPlayEvent &) override;
  void handle(const EmulatorExitEvent &) override;
  void handle(const EmulatorGameOverEvent &) override;
  void handle(const EmulatorHighScoreEvent &) override;
  void handle(const EmulatorPauseEvent &) override;
  void handle(const EmulatorConnectEvent &) override;
  void handle(const EmulatorLobbyErrorEvent &) override;
  void handle(const EmulatorAchievementEvent &) override;
  void handle(const EmulatorAchievementProgressEvent &) override;
  void handle(const EmulatorCloseP2PEvent &) override;
  void handle(const EmulatorShowWaitEvent &) override;
};

// The event classes.

class EmulatorStartEvent : public EmulatorEvent<EmulatorStartEvent> {
 public:
  // Clears gameStartPending, queues the event and, in an online match, tells
  // the peer that this side has started.
  static void post();
};

class EmulatorEndIntroEvent : public EmulatorEvent<EmulatorEndIntroEvent> {
 public:
  explicit EmulatorEndIntroEvent(bool endedByUser) : endedByUser(endedByUser) {}
  static void post(bool endedByUser);
  bool endedByUser;
};

class EmulatorEndHowToPlayEvent : public EmulatorEvent<EmulatorEndHowToPlayEvent> {
 public:
  explicit EmulatorEndHowToPlayEvent(bool endedByUser) : endedByUser(endedByUser) {}
  static void post(bool endedByUser);
  bool endedByUser;
};

class EmulatorExitEvent : public EmulatorEvent<EmulatorExitEvent> {
 public:
  static void post();
};

class EmulatorGameOverEvent : public EmulatorEvent<EmulatorGameOverEvent> {
 public:
  static void post();  // resumes paused menu music first
};

class EmulatorHighScoreEvent : public EmulatorEvent<EmulatorHighScoreEvent> {
 public:
  EmulatorHighScoreEvent(int player, int64_t score) : player(player), score(score) {}
  static void post(int64_t score);  // player 1
  int player;
  int64_t score;
};

class EmulatorPauseEvent : public EmulatorEvent<EmulatorPauseEvent> {
 public:
  static void post();  // resumes paused menu music first
};

class EmulatorConnectEvent : public EmulatorEvent<EmulatorConnectEvent> {
 public:
  EmulatorConnectEvent(std::string label, int localPlayer)
      : label(std::move(label)), localPlayer(localPlayer) {}
  static void post(int localPlayer);  // label "Galaxy_Connection"
  std::string label;
  int localPlayer;  // 1 host, 2 guest
};

class EmulatorLobbyErrorEvent : public EmulatorEvent<EmulatorLobbyErrorEvent> {
 public:
  static void post();  // resumes paused menu music first
};

class EmulatorAchievementEvent : public EmulatorEvent<EmulatorAchievementEvent> {
 public:
  explicit EmulatorAchievementEvent(int id) : id(id) {}
  static void post(int id);
  int id;
};

// Declared for the handler interface only; nothing posts it.
class EmulatorAchievementProgressEvent : public EmulatorEvent<EmulatorAchievementProgressEvent> {
 public:
  int first = 0;
  int second = 0;
};

class EmulatorCloseP2PEvent : public EmulatorEvent<EmulatorCloseP2PEvent> {
 public:
  explicit EmulatorCloseP2PEvent(uint64_t peerId) : peerId(peerId) {}
  static void post(uint64_t peerId);
  uint64_t peerId;
};

class EmulatorShowWaitEvent : public EmulatorEvent<EmulatorShowWaitEvent> {
 public:
  enum Reason { WaitingForPeer = 0, PeerDisconnected = 1 };
  EmulatorShowWaitEvent(int reason, bool show) : reason(reason), show(show) {}
  static void postShow();      // show, reason 0
  static void postHide();      // hide, reason 0
  static void postPeerLost();  // hide with reason 0, then show with reason 1
  int reason;
  bool show;
};

// The process-wide event queue (any thread to the UI thread).
class EventQueue {
 public:
  // Takes ownership and appends at the back.
  static void push(EmuEvent *event);
  // The front event or null.
  static EmuEvent *pop();
  // UI thread, once per frame: delivers queued events in order to the current
  // handler, including events posted while it runs. Does nothing while no
  // handler is registered. When a handler operation changes the registered
  // handler, the drain stops after that event and the rest stay queued for the
  // next drain.
  static void dispatchAll();
  static size_t size();
  // Deletes every queued event.
  static void clear();
};

// The screen that receives events, or null. Written on the UI thread only.
extern std::atomic<EventHandler *> currentEventHandler;

// Set when the in-game scene attaches its game layer; cleared by
// EmulatorStartEvent::post. While set, the game layer asks GameManager to start.
extern std::atomic<bool> gameStartPending;

// Resumes the menu music the in-game layer paused; installed by the front end.
// Game-over, pause and lobby-error posts call it first. Null = nothing to do.
using MusicResumer = void (*)();
void setMusicResumer(MusicResumer resumer);
