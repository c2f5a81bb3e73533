// quorvalent-record: the game in its window, as players play it, with every
// key it is given written down as a key script for quorvalent-replay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "app/desktop_backend.h"
#include "platform/base/printable.h"
#include "program/command_line.h"
#include "program/tennis_session.h"
#include "tools/record/key_recorder.h"
#include "tools/record/output_path.h"
#include "tools/replay/output_file.h"

namespace {

using quorvalent::printable;
using quorvalent::replay::OutputFile;

// Our own failures: bad arguments, an output we must not or cannot write.
constexpr int kToolError = 2;

constexpr const char* kUsage =
    "usage: quorvalent-record [--force] [--speed N]\n"
    "                         [--host [ADDRESS:]PORT | --relay ADDRESS:PORT]\n"
    "                         [--delays FILE] OUT.keys\n"
    "       quorvalent-record --help | --version\n"
    "  Runs the game in a window, in the current directory, and writes every\n"
    "  key it is given to OUT.keys as a key script, with the seed the run drew.\n"
    "  quorvalent-replay OUT.keys --seed N --out DIR then plays the same game.\n"
    "  An existing OUT.keys is replaced only with --force; tennis.dat and the\n"
    "  PrintScreen pictures, which the game writes, never are. --speed N plays\n"
    "  at N times the pace (1 to 4), as the game's own option does; the script\n"
    "  keeps the game's times and replays the same. --host hosts a guest as the\n"
    "  game's own option does (--relay through a quorvalent-relay); the guest's\n"
    "  keys are written down with the rest.\n"
    "  --delays FILE writes a line for each of the game's delays: when it was\n"
    "  to end and when it did, in the script's milliseconds (the game's pace).\n"
    "  Exits with the game's exit status, or 2 when OUT.keys cannot be written.\n";

// Everything the tool says goes through here, with control bytes escaped.
void say(std::string_view message) {
  std::cerr << "quorvalent-record: " << printable(message) << '\n';
}

[[noreturn]] void usageError(const std::string& message) {
  say(message + " (see quorvalent-record --help)");
  std::exit(kToolError);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  bool force = false;
  int speed = quorvalent::kLowestSpeed;
  std::string host;
  std::string delaysPath;
  quorvalent::net::HostSettings hostSettings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "quorvalent-record (Quorvalent Tennis) " TENNIS_VERSION "\n";
      return 0;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--speed" || arg.starts_with("--speed=")) {
      std::string value;
      if (arg != "--speed") {
        value = arg.substr(std::string_view("--speed=").size());
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        usageError("--speed needs a number from 1 to 4");
      }
      if (!quorvalent::parseSpeed(value, speed)) {
        usageError("the speed must be a whole number from 1 to 4, not '" + value + "'");
      }
    } else if (arg == "--host" || arg.starts_with("--host=")) {
      if (arg != "--host") {
        host = arg.substr(std::string_view("--host=").size());
      } else if (i + 1 < argc) {
        host = argv[++i];
      } else {
        usageError("--host needs [ADDRESS:]PORT");
      }
      std::string mistake;
      if (!quorvalent::net::parseHostSettings(host, hostSettings, mistake)) {
        usageError("--host " + host + ": " + mistake);
      }
    } else if (arg == "--relay" && i + 1 < argc) {
      host = argv[++i];
      std::string mistake;
      if (!quorvalent::net::parseRelaySettings(host, hostSettings, mistake)) {
        usageError("--relay " + host + ": " + mistake);
      }
    } else if (arg == "--delays") {
      if (i + 1 >= argc) usageError("--delays needs a file to write");
      delaysPath = argv[++i];
    } else if (arg == "-") {
      usageError(
          "the game writes its closing lines on standard output: name a file for the script");
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + arg);
    } else if (!path.empty()) {
      usageError("only one script, please: '" + arg + "'");
    } else if (arg.empty()) {
      usageError("the script's name is empty");
    } else {
      path = arg;
    }
  }
  if (path.empty()) usageError("no script given to write");
  if (const auto refused = quorvalent::record::refusedOutput(path, force)) {
    say(*refused);
    return kToolError;
  }

  // A file that exists is replaced (--force) or, a device or a pipe, written
  // as it is; a new one is made only if it is still not there. One replaced
  // is written beside it first, and takes its place only once the recording
  // has begun: a game that does not start leaves it as it was.
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  const bool replacing = exists && S_ISREG(st.st_mode);
  std::string writing = path;
  std::string replaced = path;
  if (replacing) {
    std::error_code ec;
    replaced = std::filesystem::canonical(path, ec).string();  // a link's target
    if (ec) replaced = path;
    const std::filesystem::path target(replaced);
    // Built by appending: GCC 12 warns wrongly about chains of operator+.
    std::string name = ".";
    name += target.filename().string();
    name += ".recording";
    writing = (target.parent_path() / name).string();
  }
  if (replacing) {
    // A name of its own beside it: another recorder may be at work there.
    const std::string stem = writing;
    int fd = -1;
    for (int n = 1; n <= 1000 && fd < 0; ++n) {
      writing = stem + "-" + std::to_string(n);
      fd = ::open(writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      say("cannot create " + writing + ": " + std::strerror(errno));
      return kToolError;
    }
    ::close(fd);
    std::error_code ec;
    std::filesystem::permissions(writing, std::filesystem::status(replaced, ec).permissions(), ec);
  }
  OutputFile out(OutputFile::Pieces::kWholeFlushes);
  if (!out.open(writing, replacing ? O_TRUNC : exists ? 0 : O_CREAT | O_EXCL)) {
    say("cannot create " + writing + ": " + out.reason());
    if (replacing) ::unlink(writing.c_str());
    return kToolError;
  }
  // Once the recording has begun the script in the making is the one.
  bool placed = !replacing;
  std::string placeError;
  auto place = [&] {
    if (placed) return;
    placed = true;
    std::error_code ec;
    std::filesystem::rename(writing, replaced, ec);
    if (ec) placeError = ec.message();
  };
  auto forget = [&] {
    if (!placed) ::unlink(writing.c_str());
  };
  // A script that cannot be begun is not worth a game.
  out << "# quorvalent-record: the keys the game was given, in virtual milliseconds\n"
      << std::flush;
  if (!out) {
    say("cannot write " + path + ": " + out.reason());
    out.close();
    forget();
    if (!exists) ::unlink(path.c_str());
    return kToolError;
  }

  quorvalent::DesktopBackend desktop;
  if (!host.empty()) {
    std::string error;
    if (!desktop.host(hostSettings, error)) {
      say("cannot host: " + error);
      out.close();
      if (!exists) ::unlink(path.c_str());
      return kToolError;
    }
  }
  // The pace beneath the recorder, so that the script keeps the game's own times.
  quorvalent::record::KeyRecorder recorder(desktop.paced(speed), out);
  std::ofstream delays;
  if (!delaysPath.empty()) {
    delays.open(delaysPath, std::ios::trunc);
    if (!delays) {
      say("cannot create " + delaysPath + ": " + std::strerror(errno));
      out.close();
      forget();
      if (!exists) ::unlink(path.c_str());
      return kToolError;
    }
    recorder.delays = &delays;
  }
#ifndef _WIN32
  recorder.beforeFirstInput = place;  // Windows renames no file that is open
#endif
  const int status = quorvalent::runTennis(recorder);
  const bool closed = out.close();
  if (recorder.screenOpened()) place();
  if (!placed) say(path + " is left as it was: the game did not start");
  forget();

  if (!closed) {
    say("cannot write " + path + ": " + out.reason() +
        "; it holds the keys that came before, in whole lines");
    return kToolError;
  }
  if (!placeError.empty()) {
    say("cannot put the script in place of " + path + ": " + placeError + "; it was not kept");
    ::unlink(writing.c_str());
    return kToolError;
  }
  return status;
}
