#include "Cocos2DX/common/KeepAwake.h"

#include <X11/Xlib.h>

#include <atomic>
#include <ctime>

namespace {

int64_t wallClock() { return static_cast<int64_t>(std::time(nullptr)); }

std::atomic<KeepAwake::Clock> gClock{&wallClock};
std::atomic<KeepAwake::Hook> gHook{&keepAwake};

}  // namespace

void keepAwake() {
  // UI thread only. The display stays open for the process: opening one per
  // nudge would cost a connection every 50 seconds.
  static Display *display = XOpenDisplay(nullptr);
  if (!display) return;
  XResetScreenSaver(display);
  XFlush(display);
}

KeepAwake::KeepAwake() : stamp_(now()) {}

int64_t KeepAwake::now() { return gClock.load()(); }

bool KeepAwake::visit() {
  const int64_t t = now();
  if (t - stamp_ <= kIntervalSeconds) return false;
  gHook.load()();
  stamp_ = t;
  return true;
}

void KeepAwake::setClock(Clock clock) { gClock = clock ? clock : &wallClock; }
void KeepAwake::setHook(Hook hook) { gHook = hook ? hook : &keepAwake; }
