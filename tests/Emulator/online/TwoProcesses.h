#pragma once

// Two forked processes playing one match: each child runs play(p) for its
// player index p (0 and 1) and sends back what it returns; the test waits for
// both and fails when a child does not end with status 0.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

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
