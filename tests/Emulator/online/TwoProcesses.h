#pragma once

// Two forked processes playing one match: each child runs play(p) for its
// player index p (0 and 1) and sends back what it returns; the test waits for
// both and fails when a child does not end with status 0.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <type_traits>
#include <vector>

inline uint64_t monotonicMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The sending side of a lossy link over one end of a datagram socket pair:
// each datagram is dropped (15 %) or held back up to 40 ms, which also
// reorders them. Held datagrams leave on the next send or flush that finds
// them due.
class LossySender {
 public:
  LossySender(int fd, unsigned seed) : fd_(fd), rng_(seed) {}
  void send(const uint8_t *bytes, size_t length) {
    std::uniform_int_distribution<int> percent(0, 99), delay(0, 40);
    if (percent(rng_) < 15) return;
    held_.push_back({monotonicMs() + static_cast<uint64_t>(delay(rng_)), std::vector<uint8_t>(bytes, bytes + length)});
    flush();
  }
  void flush() {
    const uint64_t t = monotonicMs();
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->at <= t) {
        ::send(fd_, it->bytes.data(), it->bytes.size(), MSG_DONTWAIT);
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Held {
    uint64_t at;
    std::vector<uint8_t> bytes;
  };
  int fd_;
  std::mt19937 rng_;
  std::deque<Held> held_;
};

template <typename T, typename Play>
void runTwoProcesses(Play play, T (&results)[2]) {
  static_assert(std::is_trivially_copyable_v<T>, "results travel through a pipe");
  int pipes[2][2];
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pipe(pipes[p]), 0);
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      const T result = play(p);
      if (write(pipes[p][1], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) std::_Exit(9);
      std::_Exit(0);
    }
  }
  for (int p = 0; p < 2; ++p) {
    int status = 0;
    ASSERT_EQ(waitpid(children[p], &status, 0), children[p]);
    ASSERT_TRUE(WIFEXITED(status)) << "player " << p + 1;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "player " << p + 1;
    ASSERT_EQ(read(pipes[p][0], &results[p], sizeof results[p]), static_cast<ssize_t>(sizeof results[p]));
  }
}
