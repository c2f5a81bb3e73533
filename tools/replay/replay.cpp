/*
 * Runs the game once on the headless backend and leaves its record in a directory. The inputs are
 * scheduled before the program is built; the trace writer then follows the run as the platform's
 * observer and through the backend's wait hook. The console and error texts are taken from the
 * backend after the trace file has been closed. An output that cannot be created or written ends
 * in a ReplayError.
 */
#include "tools/replay/replay.h"

#include <fcntl.h>

#include <system_error>

#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/program_run.h"
#include "tools/replay/output_file.h"
#include "tools/replay/trace.h"

namespace quorvalent::replay {
namespace {

namespace fs = std::filesystem;

void createDirectories(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A file in the way says so in every build (libc++ would say it exists).
  if (ec && fs::exists(dir) && !fs::is_directory(dir)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) throw ReplayError("cannot create " + dir.string() + ": " + ec.message());
}

// A short text stays in the stream's buffer until close, so the result of close is what shows a
// full disk.
void writeFile(const fs::path& path, const std::string& bytes) {
  OutputFile out;
  if (!out.open(path.string(), O_CREAT | O_TRUNC)) {
    throw ReplayError("cannot create " + path.string() + ": " + out.reason());
  }
  out << bytes;
  if (!out.close()) throw ReplayError("cannot write " + path.string() + ": " + out.reason());
}

// Frames left by an earlier run into the same directory would mix with ours.
void removeOldFrames(const fs::path& dir) {
  // A directory that cannot be opened gives an empty loop, and a failed removal is passed over.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".png") fs::remove(entry.path(), ec);
  }
}

}  // namespace

void schedule(HeadlessBackend& backend, const ScriptEvent& event) {
  if (event.isBreak) {
    backend.scheduleBreak(event.at_ms);
  } else {
    backend.scheduleKey(event.at_ms, event.key);
  }
}

ReplayResult runReplay(const std::vector<ScriptEvent>& events, const ReplayOptions& options) {
  return runReplay(
      [&events](HeadlessBackend& backend) {
        // Inside this lambda schedule is the free function; in the overload below, the parameter
        // hides it.
        for (const ScriptEvent& event : events) schedule(backend, event);
      },
      options);
}

ReplayResult runReplay(const std::function<void(HeadlessBackend&)>& schedule,
                       const ReplayOptions& options) {
  createDirectories(options.outDir);
  const fs::path framesDir = options.outDir / "frames";
  if (options.frames) {
    createDirectories(framesDir);
    removeOldFrames(framesDir);
  }
  if (!options.framesAt.empty()) createDirectories(framesDir);

  HeadlessBackend backend(options.seed);
  // Called just once, so the caller may release its script text in it, as the replay tool's main
  // does.
  schedule(backend);
  backend.endRunAfterLastInput(options.until_ms);

  const fs::path tracePath = options.outDir / "trace.jsonl";
  // Opened ahead of the run, so that a trace that cannot be created stops it before the game
  // starts.
  OutputFile trace_out;
  if (!trace_out.open(tracePath.string(), O_CREAT | O_TRUNC)) {
    throw ReplayError("cannot create " + tracePath.string() + ": " + trace_out.reason());
  }

  ReplayResult result;
  {
    // The writer is declared after the program and so is destroyed first, while the state and
    // frame buffer it was given still exist. Both are gone before trace_out is closed.
    ProgramRun run(backend, {.resultsLogPath = (options.outDir / "tennis.dat").string()});
    TraceWriter trace(trace_out, run.program.state, run.platform.frameBuffer());
    trace.limitBytes(options.maxTraceBytes);
    trace.limitFrameBytes(options.maxFrameBytes);
    if (options.frames) trace.writeFramesTo(framesDir.string());
    if (!options.framesAt.empty()) trace.writeFramesAt(framesDir.string(), options.framesAt);
    run.platform.setObserver(&trace);
    backend.setWaitHook([&trace](const FrameBuffer&, int64_t now_ms) { trace.onWait(now_ms); });
    result.exitStatus = run.run();
    // The observer and the hook refer to trace, and backend outlives it, so both are cleared
    // before the block ends.
    run.platform.setObserver(nullptr);
    backend.setWaitHook(nullptr);
    trace.finish();
  }
  if (!trace_out.close()) {
    throw ReplayError("cannot write " + tracePath.string() + ": " + trace_out.reason());
  }

  writeFile(options.outDir / "console.txt", backend.console());
  writeFile(options.outDir / "errors.txt", backend.errors());
  result.errors = backend.errors();
  return result;
}

}  // namespace quorvalent::replay
