// tavril-run: runs the board without a window and writes pictures (and the
// sound) of the run. See `tavril-run --help`.

#include <iostream>

#include "tools/board/BoardRun.h"

int main(int argc, char **argv) {
  board_run::Options options;
  std::string error;
  if (!board_run::parseOptions(argc, argv, options, error)) {
    if (!error.empty()) std::cerr << "tavril-run: " << error << "\n";
    std::cerr << board_run::usage();
    return error.empty() ? 0 : 2;
  }
  return board_run::run(options, std::cout, std::cerr);
}
