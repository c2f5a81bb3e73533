// The game's command line: a few options whose defaults are the game as it
// has always been.
#include "program/command_line.h"

#include <charconv>

#include "platform/base/printable.h"
#include "program/key_help.h"

namespace quorvalent {
namespace {

constexpr std::string_view kName = "quorvalent-tennis";
// An argument is quoted back at most this long, so a mistake stays one line.
constexpr std::size_t kLongestQuoted = 40;

// The argument as it can be shown on one line of a terminal (printable()),
// cut short past kLongestQuoted bytes, but not inside a UTF-8 character.
std::string shortPrintable(std::string_view arg) {
  // The limit counts bytes of the argument before printable() and without the dots, so the text
  // shown can be longer than 40.
  if (arg.size() <= kLongestQuoted) return printable(arg);
  std::size_t cut = kLongestQuoted;
  // The byte at the cut is the first one dropped; if it continues a character, that character
  // began earlier and has to go whole. With a two-byte character at bytes 39 and 40, the cut moves
  // from 40 to 39. Three steps are enough, as a UTF-8 character has at most three continuation
  // bytes, and they bound the loop on malformed input.
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(arg[cut]) & 0xC0) == 0x80;
       ++back) {
    --cut;
  }
  return printable(arg.substr(0, cut)) + "...";
}

std::string quoted(std::string_view arg) {
  std::string text = "'";
  text += shortPrintable(arg);
  text += '\'';
  return text;
}

// Starts from a fresh CommandLine, so the options read before the mistake are dropped and only the
// action and its message come back.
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
  // from_chars stops at the first character that is no digit and still reports success, so the end
  // must be compared too: "2x" gives 2 but is refused. It takes no leading space or plus sign, and
  // a number too large for int comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < kLowestSpeed || value > kHighestSpeed) return false;
  // Written only here, so a refused text leaves the caller's speed as it was.
  speed = value;
  return true;
}

// One pass from left to right. An option given twice keeps its last value, and options that take a
// value accept it as the next argument or after an equals sign.
CommandLine parseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Returns without looking at the rest, so a mistake after --help does not count, while one
    // before it has already been returned.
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
    } else if (arg == "--keep-runs" || arg.starts_with("--keep-runs=")) {
      // This check comes before the ++i below, which would otherwise step past the last argument.
      if (arg == "--keep-runs" && i + 1 == args.size())
        return mistake("--keep-runs needs a folder");
      // The separate form takes the next argument whatever it looks like: "--keep-runs --help"
      // names a folder called --help.
      line.keepRunsIn =
          arg == "--keep-runs" ? args[++i] : arg.substr(std::string_view("--keep-runs=").size());
      if (line.keepRunsIn.empty()) return mistake("--keep-runs needs a folder");
    } else if (arg == "--error-box") {
      line.errorBox = true;
    } else if (arg == "--host" || arg.starts_with("--host=")) {
      if (arg == "--host" && i + 1 == args.size()) return mistake("--host needs [ADDRESS:]PORT");
      line.host = arg == "--host" ? args[++i] : arg.substr(std::string_view("--host=").size());
      // An empty host means no guest in CommandLine, so an empty value must be refused here or the
      // option would silently do nothing.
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
        // The range is spelled out in these messages and in usageText(), so a change to
        // kLowestSpeed or kHighestSpeed has to be made there as well.
        if (i + 1 == args.size()) return mistake("--speed needs a number from 1 to 4");
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--speed=").size());
      }
      if (!parseSpeed(value, line.speed)) {
        return mistake("the speed must be a whole number from 1 to 4, not " + quoted(value));
      }
      // Set even when the value equals the default, so that "--speed 1" can be told from no option
      // at all.
      line.speedGiven = true;
    } else if (arg.starts_with("-")) {
      // Stands after the known options, so it also catches near misses such as "--speedy", which
      // is neither "--speed" nor begins with "--speed=".
      return mistake("unknown option " + shortPrintable(arg));
    } else {
      return mistake("unexpected argument " + quoted(arg) + ": the game takes only options");
    }
  }
  // Checked after the loop, so the order of the options does not matter. --host and --relay may be
  // given together; either of them with --join is refused.
  if ((!line.host.empty() || !line.relay.empty()) && !line.join.empty()) {
    return mistake("--host or --relay and --join do not go together: a game hosts or joins");
  }
  return line;
}

std::string usageText() {
  // The options are written out by hand and must follow parseCommandLine(), while the keys after
  // them come from the help table.
  return std::string(
             "usage: quorvalent-tennis [--speed N] [--closing-screen] [--keep-runs DIR]\n"
             "                         [--error-box] [--host [ADDRESS:]PORT]\n"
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
             "  --keep-runs DIR   run in DIR (made if missing) and first keep the last\n"
             "                    run's tennis.dat there as tennis-DATE-TIME.dat\n"
             "  --error-box       a failure at the start is also shown in a message box\n"
             "                    when standard error is not a terminal\n"
             "  --host [ADDRESS:]PORT\n"
             "                    a friend elsewhere plays too, in a browser: the game\n"
             "                    listens on PORT and prints the link to send them\n"
             "  --relay ADDRESS:PORT\n"
             "                    the same through a quorvalent-relay there, for a host\n"
             "                    that others cannot reach: nothing listens here\n"
             "  --join LINK       play as the guest of a game hosted elsewhere, in this\n"
             "                    window, from the link its host printed\n"
             "  --help            this text and the keys\n"
             "  --version         the game's version\n"
             "\n"
             "Exit status: 0 after Ctrl+Q; 1 when the screen or tennis.dat cannot be\n"
             "opened or written; 2 for a mistake on the command line; 255 after\n"
             "Ctrl+Break, a closed window, Ctrl+C or SIGTERM.\n"
             "\n") +
         keyHelpUsage();
}

std::string versionText() {
  // The literals are joined at compile time, so TENNIS_VERSION must be defined as a string
  // literal.
  return "Quorvalent Tennis " TENNIS_VERSION "\n";
}

}  // namespace quorvalent
