#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/replay/script.h"

namespace quorvalent::replay {

struct ReplayOptions {
  std::filesystem::path outDir;  // created if missing
  uint64_t seed = 1;
  bool frames = false;
  // The screen at these virtual times, frames/at-T.png.
  std::vector<int64_t> framesAt;
};

struct ReplayResult {
  int exitStatus = 0;
  std::string errors;  // what the program wrote on standard error
};

// Runs the whole program on the headless backend with the scripted input and
// writes outDir/trace.jsonl, console.txt, errors.txt, tennis.dat and, with
// frames, frames/NNNNNN-T.png, and frames/at-T.png for each time of
// framesAt. Throws ReplayError when an output cannot be
// written.
ReplayResult runReplay(const std::vector<ScriptEvent>& events, const ReplayOptions& options);

}  // namespace quorvalent::replay
