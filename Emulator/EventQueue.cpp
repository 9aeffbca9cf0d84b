/*
 * Queues events from any thread and delivers them to the current screen on the UI thread. Most
 * posters push straight into a mutex-guarded deque; high scores and achievements go through
 * NetSession::postFrameEffect instead. dispatchAll pops each event and passes it to the handler,
 * where EmulatorHandler has the event accept it, which selects the typed handle overload and
 * through it the matching emu operation. The queue owns an event from push to pop, and dispatchAll
 * deletes it once handled.
 */
#include <cassert>
#include <cstdio>
#include <deque>
#include <mutex>

#include "Emulator/EmuEvent.h"
#include "Emulator/NetSession.h"

std::atomic<EventHandler *> currentEventHandler{nullptr};
std::atomic<bool> gameStartPending{false};

namespace {

// Held only while the deque is touched, never while a handler runs, so a handler may post events
// without deadlock.
std::mutex eventMutex;

std::deque<EmuEvent *> &events() {
  static auto *q = new std::deque<EmuEvent *>();  // outlives every poster
  return *q;
}

std::atomic<MusicResumer> musicResumer{nullptr};

void resumeMusic() {
  // Loaded once, so the pointer tested is the one called even if setMusicResumer stores null in
  // between.
  if (MusicResumer r = musicResumer.load()) r();
}

}  // namespace

void setMusicResumer(MusicResumer resumer) { musicResumer.store(resumer); }

void EventQueue::push(EmuEvent *event) {
  // A null entry would look like an empty queue to pop's callers and end a drain early.
  if (!event) return;
  std::lock_guard<std::mutex> lock(eventMutex);
  events().push_back(event);
}

// The caller takes ownership of the returned event.
EmuEvent *EventQueue::pop() {
  std::lock_guard<std::mutex> lock(eventMutex);
  if (events().empty()) return nullptr;
  EmuEvent *e = events().front();
  events().pop_front();
  return e;
}

// With A, B and C queued, if B's operation replaces the handler, B is still deleted and C waits
// for the next call.
void EventQueue::dispatchAll() {
  EventHandler *handler = currentEventHandler.load();
  if (!handler) return;
  while (EmuEvent *event = pop()) {
    handler->handle(event);
    delete event;
    // A handler operation that changed screens unregistered (or replaced)
    // this handler: leave the rest for whoever listens on the next drain.
    if (currentEventHandler.load() != handler) break;
  }
}

size_t EventQueue::size() {
  std::lock_guard<std::mutex> lock(eventMutex);
  return events().size();
}

void EventQueue::clear() {
  while (EmuEvent *e = pop()) delete e;
}

// --- posters ---------------------------------------------------------------

void EmulatorStartEvent::post() {
  // Cleared before the push: once the event is queued the UI thread may handle it, and a later
  // store could wipe out a flag set again by then.
  gameStartPending.store(false);
  EventQueue::push(new EmulatorStartEvent());
  NetSession::getInstance().sendControlMessage(ControlMessageType::PeerStarted);
}

void EmulatorEndIntroEvent::post(bool endedByUser) { EventQueue::push(new EmulatorEndIntroEvent(endedByUser)); }

void EmulatorEndHowToPlayEvent::post(bool endedByUser) {
  EventQueue::push(new EmulatorEndHowToPlayEvent(endedByUser));
}

void EmulatorExitEvent::post() { EventQueue::push(new EmulatorExitEvent()); }

void EmulatorGameOverEvent::post() {
  // Runs on the posting thread, before the event can be seen by the UI thread.
  resumeMusic();
  EventQueue::push(new EmulatorGameOverEvent());
}

// Raised by emulated frames: in an online match they wait until their frame is
// confirmed, so that a rollback can take them back.
void EmulatorHighScoreEvent::post(int64_t score) {
  NetSession::getInstance().postFrameEffect(new EmulatorHighScoreEvent(1, score));
}

void EmulatorPauseEvent::post() {
  resumeMusic();
  EventQueue::push(new EmulatorPauseEvent());
}

void EmulatorConnectEvent::post(int localPlayer) {
  EventQueue::push(new EmulatorConnectEvent("Galaxy_Connection", localPlayer));
}

void EmulatorLobbyErrorEvent::post() {
  resumeMusic();
  EventQueue::push(new EmulatorLobbyErrorEvent());
}

void EmulatorAchievementEvent::post(int id) { NetSession::getInstance().postFrameEffect(new EmulatorAchievementEvent(id)); }

void EmulatorCloseP2PEvent::post(uint64_t peerId) { EventQueue::push(new EmulatorCloseP2PEvent(peerId)); }

void EmulatorShowWaitEvent::postShow() { EventQueue::push(new EmulatorShowWaitEvent(WaitingForPeer, true)); }

void EmulatorShowWaitEvent::postHide() { EventQueue::push(new EmulatorShowWaitEvent(WaitingForPeer, false)); }

void EmulatorShowWaitEvent::postPeerLost() {
  // Two separate pushes: the hide is delivered before the show, but another thread's event may
  // land between them.
  EventQueue::push(new EmulatorShowWaitEvent(WaitingForPeer, false));
  EventQueue::push(new EmulatorShowWaitEvent(PeerDisconnected, true));
}

// --- EmulatorHandler ---------------------------------------------------------

void EmulatorHandler::handle(EmuEvent *event) {
  // A cross-cast from EmuEvent to its sibling base. An event without that interface yields null
  // and is ignored; dispatchAll still deletes it.
  if (auto *e = dynamic_cast<HandledBy<EmulatorEventHandler> *>(event))
    e->accept(static_cast<EmulatorEventHandler &>(*this));
}

void EmulatorHandler::emuStart() {
  // Reaching this means a start event was delivered to a screen that cannot
  // start a game (a stale event from an earlier start).
  assert(false && "emuStart not overridden by the registered handler");
  std::fprintf(stderr, "[%s] start event ignored: this screen does not start games\n", name());
}

void EmulatorHandler::handle(const EmulatorStartEvent &) { emuStart(); }
void EmulatorHandler::handle(const EmulatorEndIntroEvent &e) { emuEndIntro(e.endedByUser); }
void EmulatorHandler::handle(const EmulatorEndHowToPlayEvent &e) { emuEndHowToPlay(e.endedByUser); }
void EmulatorHandler::handle(const EmulatorExitEvent &) { emuExit(); }
void EmulatorHandler::handle(const EmulatorGameOverEvent &) { emuGameOver(); }
void EmulatorHandler::handle(const EmulatorHighScoreEvent &e) {
  // Keeps the low 32 bits of the score: 4294967301, which is 2^32 + 5, arrives as 5.
  emuHighScore(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(e.score))), e.player);
}
void EmulatorHandler::handle(const EmulatorPauseEvent &) { emuPause(); }
// The text belongs to the event, which dispatchAll deletes after this call; a screen that needs it
// longer must copy it.
void EmulatorHandler::handle(const EmulatorConnectEvent &e) { emuConnect(e.label.c_str(), e.localPlayer); }
void EmulatorHandler::handle(const EmulatorLobbyErrorEvent &) { emuLobbyError(); }
void EmulatorHandler::handle(const EmulatorAchievementEvent &e) { emuAchievement(e.id); }
void EmulatorHandler::handle(const EmulatorAchievementProgressEvent &e) { emuAchievementProgress(e.first, e.second); }
// Points into the event, so it is valid only during the call.
void EmulatorHandler::handle(const EmulatorCloseP2PEvent &e) { emuCloseP2P(&e.peerId); }
// The operation takes show first, the reverse of the event's constructor.
void EmulatorHandler::handle(const EmulatorShowWaitEvent &e) { emuShowWait(e.show, e.reason); }
