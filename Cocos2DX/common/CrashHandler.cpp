/*
 * Reports fatal signals and uncaught exceptions before the process ends. installCrashHandler
 * stores the report path and registers onFault for the signals in kSignals; onFault writes the
 * report once, puts the default actions back and raises the signal again. runGuarded sets
 * terminateHandler and turns an exception leaving the main routine into the result 1. The two
 * halves meet in std::abort, whose SIGABRT goes through onFault when that handler is installed.
 */
#include "Cocos2DX/common/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Filled at installation, so the handler needs no allocation to get the path. While it is empty,
// onFault skips the report and only re-raises.
char g_dumpPath[4096] = "";
std::atomic<bool> g_crashed{false};
std::terminate_handler g_previousTerminate = nullptr;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Async-signal-safe writing: no allocation, no stdio.
void writeText(int fd, const char *text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Digits come out lowest first and are then reversed: 139 in base 16 gives b, then 8, and is
// written as 0x8b. The do loop makes zero print one digit.
void writeNumber(int fd, unsigned long value, int base) {
  char digits[32];
  int i = 0;
  do {
    const unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(base));
    digits[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<unsigned>(base);
  } while (value && i < 31);
  char out[34];
  int j = 0;
  if (base == 16) {
    out[j++] = '0';
    out[j++] = 'x';
  }
  while (i > 0) out[j++] = digits[--i];
  out[j] = '\0';
  writeText(fd, out);
}

const char *signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void onFault(int sig, siginfo_t *info, void *) {
  bool expected = false;
  // The exchange lets one thread write the report; a further fault, even one inside this block,
  // ends in the default action.
  if (g_crashed.compare_exchange_strong(expected, true) && g_dumpPath[0]) {
    writeText(STDERR_FILENO, "An unknown exception has occurred.\n");
    const int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      writeText(fd, "signal ");
      writeText(fd, signalName(sig));
      writeText(fd, " (");
      writeNumber(fd, static_cast<unsigned long>(sig), 10);
      writeText(fd, ")\naddress ");
      writeNumber(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr), 16);
      writeText(fd, "\nbacktrace:\n");
      void *frames[64];
      const int n = backtrace(frames, 64);
      backtrace_symbols_fd(frames, n, fd);
      close(fd);
    }
  }
  // The default action from here on: re-raised, the signal ends the process.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s : kSignals) sigaction(s, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void installCrashHandler(const std::string &dumpPath) {
  std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", dumpPath.c_str());
  // backtrace() loads its helper library on first use: done now, not in the handler.
  void *warm[1];
  backtrace(warm, 1);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = onFault;
  // SA_NODEFER keeps the signal unblocked while onFault runs, so its closing raise acts at once.
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void terminateHandler() {
  std::fputs("Exception inattendue.\n", stderr);
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

int runGuarded(int (*mainRoutine)()) {
  std::terminate_handler previous = std::set_terminate(terminateHandler);
  // On a second call the previous handler is terminateHandler itself; storing it would make that
  // function call itself without end.
  if (previous != terminateHandler) g_previousTerminate = previous;
  try {
    return mainRoutine();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fputs("Unknown exception reached.\n", stderr);
  }
  return 1;
}
