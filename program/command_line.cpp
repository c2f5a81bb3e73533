// The game's command line: a few options whose defaults are the game as it
// has always been.
#include "program/command_line.h"

#include <charconv>

namespace quorvalent {
namespace {

constexpr std::string_view kName = "quorvalent-tennis";
// An argument is quoted back at most this long, so a mistake stays one line.
constexpr std::size_t kLongestQuoted = 40;

// The argument as it can be shown on one line of a terminal: control
// characters (C0, DEL, C1) as \xHH, so that an argument cannot move the
// cursor or clear the screen; cut short past kLongestQuoted bytes.
std::string printable(std::string_view arg) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  auto escape = [&](unsigned char byte) {
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  };
  for (std::size_t i = 0; i < arg.size() && i < kLongestQuoted; ++i) {
    const auto byte = static_cast<unsigned char>(arg[i]);
    const auto next = i + 1 < arg.size() ? static_cast<unsigned char>(arg[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {  // U+0080 ... U+009F
      escape(byte);
      escape(next);
      ++i;
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (arg.size() > kLongestQuoted) text += "...";
  return text;
}

std::string quoted(std::string_view arg) {
  std::string text = "'";
  text += printable(arg);
  text += '\'';
  return text;
}

CommandLine mistake(std::string what) {
  CommandLine line;
  line.action = CommandLine::Action::kMistake;
  line.mistake = std::string(kName) + ": " + what + " (see " + std::string(kName) + " --help)";
  return line;
}

}  // namespace

bool parseSpeed(std::string_view text, int& speed) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < kLowestSpeed || value > kHighestSpeed) return false;
  speed = value;
  return true;
}

CommandLine parseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (arg == "--closing-screen") {
      line.closingScreen = true;
    } else if (arg == "--host" || arg.starts_with("--host=")) {
      if (arg == "--host" && i + 1 == args.size()) return mistake("--host needs [ADDRESS:]PORT");
      line.host = arg == "--host" ? args[++i] : arg.substr(std::string_view("--host=").size());
      if (line.host.empty()) return mistake("--host needs [ADDRESS:]PORT");
    } else if (arg == "--relay" || arg.starts_with("--relay=")) {
      if (arg == "--relay" && i + 1 == args.size()) return mistake("--relay needs ADDRESS:PORT");
      line.relay = arg == "--relay" ? args[++i] : arg.substr(std::string_view("--relay=").size());
      if (line.relay.empty()) return mistake("--relay needs ADDRESS:PORT");
    } else if (arg == "--join" || arg.starts_with("--join=")) {
      if (arg == "--join" && i + 1 == args.size()) return mistake("--join needs the host's link");
      line.join = arg == "--join" ? args[++i] : arg.substr(std::string_view("--join=").size());
      if (line.join.empty()) return mistake("--join needs the host's link");
    } else if (arg == "--speed" || arg.starts_with("--speed=")) {
      std::string_view value;
      if (arg == "--speed") {
        if (i + 1 == args.size()) return mistake("--speed needs a number from 1 to 4");
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--speed=").size());
      }
      if (!parseSpeed(value, line.speed)) {
        return mistake("the speed must be a whole number from 1 to 4, not " + quoted(value));
      }
    } else if (arg.starts_with("-")) {
      return mistake("unknown option " + printable(arg));
    } else {
      return mistake("unexpected argument " + quoted(arg) + ": the game takes only options");
    }
  }
  if ((!line.host.empty() || !line.relay.empty()) && !line.join.empty()) {
    return mistake("--host or --relay and --join do not go together: a game hosts or joins");
  }
  return line;
}

std::string usageText() {
  return "usage: quorvalent-tennis [--speed N] [--closing-screen] [--host [ADDRESS:]PORT]\n"
         "                         [--relay ADDRESS:PORT]\n"
         "       quorvalent-tennis --join LINK\n"
         "  Quorvalent Tennis in a window, for one or two players at one keyboard;\n"
         "  the results go to tennis.dat in the current directory.\n"
         "\n"
         "  --speed N         every wait lasts 1/N of its time, N from 1 (the\n"
         "                    original pace, one frame every half second, the\n"
         "                    default) to 4 (a frame every eighth of a second)\n"
         "  --closing-screen  after Ctrl+Q the closing lines stay in the window\n"
         "                    until a key, a click, a pad's button or the window's close\n"
         "  --host [ADDRESS:]PORT\n"
         "                    a friend elsewhere plays too, in a browser: the game\n"
         "                    listens on PORT and prints the link to send them\n"
         "  --relay ADDRESS:PORT\n"
         "                    the same through a quorvalent-relay there, for a host\n"
         "                    that others cannot reach: nothing listens here\n"
         "  --join LINK       play as the guest of a game hosted elsewhere, in this\n"
         "                    window, from the link its host printed\n"
         "  --help            this text\n"
         "  --version         the game's version\n"
         "\n"
         "Exit status: 0 after Ctrl+Q; 1 when the screen or tennis.dat cannot be\n"
         "opened or written; 2 for a mistake on the command line; 255 after\n"
         "Ctrl+Break, a closed window, Ctrl+C or SIGTERM.\n";
}

std::string versionText() {
  return "Quorvalent Tennis " QT_VERSION "\n";
}

}  // namespace quorvalent
