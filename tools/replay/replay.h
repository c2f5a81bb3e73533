#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "tools/replay/script.h"
#include "tools/replay/shown_replay.h"
#include "tools/replay/trace.h"

namespace quorvalent::replay {

struct ReplayOptions {
  std::filesystem::path outDir;  // created if missing
  uint64_t seed = 1;
  bool frames = false;
  // The screen at these virtual times, frames/at-T.png.
  std::vector<int64_t> framesAt;
  // The run ends (status 3) this long after the script's last key if the
  // program has not waited for a key by then: a game nothing ends never does.
  int64_t until_ms = 3'600'000;
  // The trace may grow to this many bytes, and the frames' files together
  // take this many; past either the run fails.
  uint64_t maxTraceBytes = uint64_t{1024} << 20;
  uint64_t maxFrameBytes = uint64_t{1024} << 20;
};

struct ReplayResult {
  int exitStatus = 0;
  std::string errors;  // what the program wrote on standard error
  // The frames of an earlier run removed from frames/ before this one.
  std::size_t oldFramesRemoved = 0;
};

// Whether name is one the replay gives its frames: NNNNNN-T.png,
// NNNNNN-T-wait.png (six digits or more) or at-T.png.
bool isFrameName(std::string_view name);

// Runs the whole program on the headless backend with the scripted input and
// writes outDir/trace.jsonl, console.txt, errors.txt, tennis.dat and, with
// frames, frames/NNNNNN-T.png (the earlier run's frames removed first, and
// nothing else), and frames/at-T.png for each time of framesAt; frames/ may
// not be a link out of outDir. Throws ReplayError (trace.h) when an output cannot be written
// or grows past its bound.
ReplayResult runReplay(const std::vector<ScriptEvent>& events, const ReplayOptions& options);

// The same with the inputs scheduled by `schedule`, for a script too long to
// hold its events twice.
ReplayResult runReplay(const std::function<void(HeadlessBackend&)>& schedule,
                       const ReplayOptions& options);

}  // namespace quorvalent::replay
