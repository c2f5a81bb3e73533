/*
 * Plays one scripted game on the headless backend and leaves its trace, console text, error text
 * and any frames in the output folder. The folders are prepared first, then the caller's function
 * queues the keys, and a TraceWriter watches the session for as long as the game runs. The backend
 * outlives both the session and the trace, so its hook into the trace is taken off before they go.
 * An output that cannot be created or written ends the run with a ReplayError naming its path.
 */
#include "tools/replay/replay.h"

#include <fcntl.h>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/tennis_session.h"
#include "tools/replay/output_file.h"
#include "tools/replay/trace.h"

namespace quorvalent::replay {
namespace {

namespace fs = std::filesystem;

void createDirectories(const fs::path& dir) {
  std::error_code ec;
  // A folder that is already there is no error, so callers need not look first.
  fs::create_directories(dir, ec);
  // A file in the way says so in every build (libc++ would say it exists).
  if (ec && fs::exists(dir) && !fs::is_directory(dir)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) throw ReplayError("cannot create " + dir.string() + ": " + ec.message());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  OutputFile out;
  if (!out.open(path.string(), O_CREAT | O_TRUNC)) {
    throw ReplayError("cannot create " + path.string() + ": " + out.reason());
  }
  out << bytes;
  // The stream's state is not tested after <<: close() is false when anything written has failed,
  // so this one test covers the whole file.
  if (!out.close()) throw ReplayError("cannot write " + path.string() + ": " + out.reason());
}

// The folder the frames go to: inside the output folder, never through a
// link out of it (into a folder of pictures that are not ours).
void checkFramesFolder(const fs::path& outDir, const fs::path& dir) {
  std::error_code ec;
  // This looks at the link itself. A plain folder, or none yet, needs no further test.
  if (!fs::is_symlink(dir, ec)) return;
  const fs::path out = fs::canonical(outDir, ec);
  const fs::path target = fs::canonical(dir, ec);
  // Paths are compared name by name, not as text: with /run as the output folder, /run/pics
  // passes, while /run2 differs at its first name and is refused.
  const auto [end, rest] = std::mismatch(out.begin(), out.end(), target.begin(), target.end());
  // ec is set when the link leads nowhere. A target that ends where the output folder does is that
  // folder itself, which is refused too.
  if (ec || end != out.end() || rest == target.end()) {
    throw ReplayError(dir.string() +
                      " is a symbolic link out of the output folder: the frames go only into a "
                      "folder of its own");
  }
}

// Frames left by an earlier run into the same directory would mix with
// ours: the files of our own names go, and nothing else. How many went.
std::size_t removeOldFrames(const fs::path& dir) {
  std::size_t removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // The status is the entry's own, so a link with a frame's name is removed as a link and its
    // target stays. Folders are passed over whatever their name.
    const auto type = entry.symlink_status(ec).type();
    if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
    if (isFrameName(entry.path().filename().string()) && fs::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace

bool isFrameName(std::string_view name) {
  // Gives the position after the run of digits that starts at `at`, or npos when there are fewer
  // than `least`. It holds name by reference and so sees the suffixes cut off below.
  auto digits = [&name](std::size_t at, std::size_t least) {
    std::size_t end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    return end - at >= least ? end : std::string_view::npos;
  };
  if (!name.ends_with(".png")) return false;
  name.remove_suffix(4);
  if (name.starts_with("at-")) return digits(3, 1) == name.size();
  // 000012-340-wait.png is now 000012-340: the first run of digits ends at 6, on the dash, and the
  // second at 10, the end of the name.
  if (name.ends_with("-wait")) name.remove_suffix(5);
  const std::size_t number = digits(0, 6);
  return number != std::string_view::npos && number < name.size() && name[number] == '-' &&
         digits(number + 1, 1) == name.size();
}

ReplayResult runReplay(const std::vector<ScriptEvent>& events, const ReplayOptions& options) {
  return runReplay(
      [&events](HeadlessBackend& backend) {
        for (const ScriptEvent& event : events) schedule(backend, event);
      },
      options);
}

ReplayResult runReplay(const std::function<void(HeadlessBackend&)>& schedule,
                       const ReplayOptions& options) {
  createDirectories(options.outDir);
  const fs::path framesDir = options.outDir / "frames";
  std::size_t oldFramesRemoved = 0;
  if (options.frames || !options.framesAt.empty()) {
    // The link is checked before anything is created or removed in the folder, so a refused folder
    // is left as it was.
    checkFramesFolder(options.outDir, framesDir);
    createDirectories(framesDir);
  }
  // With framesAt alone the earlier frames stay.
  if (options.frames) oldFramesRemoved = removeOldFrames(framesDir);

  HeadlessBackend backend(options.seed);
  // The keys go in first, because the limit set next counts from the last of them.
  schedule(backend);
  backend.endRunAfterLastInput(options.until_ms);

  const fs::path tracePath = options.outDir / "trace.jsonl";
  OutputFile trace_out;
  // Opened before the session exists, so a trace that cannot be created stops the run before the
  // game starts.
  if (!trace_out.open(tracePath.string(), O_CREAT | O_TRUNC)) {
    throw ReplayError("cannot create " + tracePath.string() + ": " + trace_out.reason());
  }

  ReplayResult result;
  result.oldFramesRemoved = oldFramesRemoved;
  {
    // This block destroys the trace, then the session it refers to, before trace_out is closed.
    TennisSession run(backend, {.resultsLogPath = (options.outDir / "tennis.dat").string()});
    TraceWriter trace(trace_out, run.program.state, run.platform.frameBuffer());
    trace.limitBytes(options.maxTraceBytes);
    trace.limitFrameBytes(options.maxFrameBytes);
    if (options.frames) trace.writeFramesTo(framesDir.string());
    if (!options.framesAt.empty()) trace.writeFramesAt(framesDir.string(), options.framesAt);
    run.platform.setObserver(&trace);
    backend.setWaitHook([&trace](const FrameBuffer&, int64_t now_ms) { trace.onWait(now_ms); });
    result.exitStatus = run.run();
    // The backend's hook holds a reference to trace, which ends with this block, so both ties are
    // cut before the trace is finished.
    run.platform.setObserver(nullptr);
    backend.setWaitHook(nullptr);
    trace.finish();
  }
  if (!trace_out.close()) {
    throw ReplayError("cannot write " + tracePath.string() + ": " + trace_out.reason());
  }

  // Reached only when the game and its trace went through: an exception above leaves these two
  // files unwritten.
  writeFile(options.outDir / "console.txt", backend.console());
  writeFile(options.outDir / "errors.txt", backend.errors());
  result.errors = backend.errors();
  return result;
}

}  // namespace quorvalent::replay
