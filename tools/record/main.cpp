// quorvalent-record: the game in its window, as players play it, with every
// key it is given written down as a key script for quorvalent-replay.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "program/program_run.h"
#include "tools/record/key_recorder.h"

namespace {

constexpr int kToolError = 2;

constexpr const char* kUsage =
    "usage: quorvalent-record OUT.keys\n"
    "  Runs the game in a window, in the current directory, and writes every\n"
    "  key it is given to OUT.keys as a key script, with the seed the run drew.\n"
    "  quorvalent-replay OUT.keys --seed N --out DIR then plays the same game.\n"
    "  Exits with the game's exit status.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::cerr << kUsage;
    return kToolError;
  }
  const std::string path = argv[1];
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "quorvalent-record: cannot create " << path << ": " << std::strerror(errno)
              << '\n';
    return kToolError;
  }
  out << "# quorvalent-record: the keys the game was given, in virtual milliseconds\n";

  const auto backend = quorvalent::makeSdlBackend();
  quorvalent::record::KeyRecorder recorder(*backend, out);
  const int status = quorvalent::runTennis(recorder);

  out.close();
  if (!out) {
    std::cerr << "quorvalent-record: cannot write " << path << '\n';
    return kToolError;
  }
  return status;
}
