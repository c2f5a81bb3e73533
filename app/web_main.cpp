#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_texts.h"
#include "platform/base/paced_backend.h"
#include "platform/base/printable.h"
#include "platform/web/web_backend.h"
#include "program/command_line.h"
#include "program/tennis_session.h"
#include "tools/replay/script.h"
#include "tools/replay/script_link.h"
#include "tools/replay/shown_replay.h"

// The replay the page was opened with (web/replay.js): none, a link's
// script or a file's; its size in bytes (-1 when the file is gone) and the
// bytes themselves.
// clang-format off
EM_JS(int, tennis_js_replay_kind, (), { return QuorvalentReplay.kind(); });
EM_JS(int, tennis_js_replay_size, (), { return QuorvalentReplay.size(); });
EM_JS(void, tennis_js_replay_read, (char* to), { QuorvalentReplay.read(to); });
// clang-format on

namespace {

using namespace quorvalent;

constexpr int kReplayFromLink = 1;
// A file may hold a long game: an hour's recording is some tens of kilobytes.
constexpr std::size_t kMaxReplayFileBytes = std::size_t{1} << 20;
// The replay's own log, beside the player's and never kept with its runs.
constexpr char kReplayLog[] = "/replay-tennis.dat";
// As the replay tool: a game nothing ends goes on this long after the last key.
constexpr int64_t kReplayQuiet_ms = 3'600'000;
constexpr int kExitBadReplay = 2;

replay::ShownReplay* g_replay = nullptr;
std::string g_link;  // the replay's own link, base64url, if it has one

// The script as a link carries it, with the seed it is played with, in
// base64url; empty when it is too long for one.
std::string linkOf(std::string_view text, uint64_t seed) {
  const std::string script = replay::linkScript(text, seed);
  return script.size() <= replay::kMaxLinkScriptBytes ? replay::encodeBase64Url(script)
                                                      : std::string();
}

// The script's text, or an empty one with the reason told.
bool replayText(WebBackend& backend, std::string& text) {
  const bool link = tennis_js_replay_kind() == kReplayFromLink;
  const int size = tennis_js_replay_size();
  if (size < 0) {
    backend.reportError("the replay's file is no longer kept here: open it again");
    return false;
  }
  const std::size_t cap = link ? replay::kMaxLinkTextBytes : kMaxReplayFileBytes;
  if (static_cast<std::size_t>(size) > cap) {
    backend.reportError(std::string(link ? "the replay's link" : "the replay's file") +
                        " is larger than " + std::to_string(cap / 1024) +
                        " kB, which no key script of a game needs");
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  tennis_js_replay_read(bytes.data());
  if (!link) {
    text = std::move(bytes);
    return true;
  }
  const auto decoded = replay::decodeBase64Url(bytes, replay::kMaxLinkScriptBytes);
  if (!decoded) {
    backend.reportError("the replay's link is damaged: it does not hold a script in base64url");
    return false;
  }
  text = *decoded;
  return true;
}

// A key script played as it went: the keys here take no part in it.
int playReplay(WebBackend& backend, int speed) {
  std::string text;
  if (!replayText(backend, text)) return kExitBadReplay;
  const replay::ParsedScript checked = replay::parseScript(text, nullptr);
  if (!checked.ok()) {
    for (const std::string& error : checked.errors) {
      backend.reportError("the replay's script: " + printable(error));
    }
    if (checked.badLines > checked.errors.size()) {
      backend.reportError(
          "the replay's script: " + std::to_string(checked.badLines - checked.errors.size()) +
          " more bad lines");
    }
    return kExitBadReplay;
  }
  // As the replay tool, a script that names no seed gets one from the clock.
  const auto named = replay::scriptSeed(text);
  const uint64_t seed = named ? *named : backend.clockSeed();
  g_link = linkOf(text, seed);
  replay::ShownReplay shown(backend, seed, speed);
  replay::parseScript(text,
                      [&shown](const replay::ScriptEvent& e) { schedule(shown.script(), e); });
  text = {};
  shown.endRunAfterLastInput(kReplayQuiet_ms);
  g_replay = &shown;
  const int status = runTennis(shown, {.resultsLogPath = kReplayLog});
  g_replay = nullptr;
  if (status == kExitScriptEnded) backend.writeConsole("The script has no more keys.\n");
  return status;
}

}  // namespace

// For the page's help: the keyboard's table, as the pads' is given.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tennis_web_key_table() {
  return quorvalent::kPageKeyTable;
}

// The replay's link (base64url), for the page's "Link"; empty when the
// script is too long for one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tennis_web_replay_link() {
  return g_link.c_str();
}

// The replay's pace, from the page's Speed.
extern "C" EMSCRIPTEN_KEEPALIVE void tennis_web_replay_speed(int speed) {
  if (g_replay != nullptr && speed >= 1 && speed <= 64) g_replay->setSpeed(speed);
}

// The page's arguments come from its address (?speed=N). It has no terminal:
// the closing lines stay on the canvas, as on the PC's screen.
int main(int argc, char** argv) {
  WebBackend backend;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parseCommandLine(args);
  int status = 0;
  if (line.action == CommandLine::Action::kPlay && tennis_js_replay_kind() != 0) {
    status = playReplay(backend, line.speed);
  } else if (line.action == CommandLine::Action::kPlay) {
    RunOptions options;
    options.closingScreen = true;
    PacedBackend paced(backend, line.speed);
    status = line.speed == kLowestSpeed ? runTennis(backend, options) : runTennis(paced, options);
  } else {
    const bool mistake = line.action == CommandLine::Action::kMistake;
    if (mistake) backend.writeError(line.mistake + '\n');
    if (line.action == CommandLine::Action::kHelp) backend.writeConsole(kPageUsage);
    if (line.action == CommandLine::Action::kVersion) backend.writeConsole(versionText());
    status = mistake ? kExitUsage : 0;
  }
  backend.finish(status);
  return status;
}
