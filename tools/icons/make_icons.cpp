// quorvalent-icons DIR NAME: writes the desktop icons as DIR/NxN/apps/NAME.png,
// one for each size, drawn by the game's own screen code.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/base/png.h"
#include "tools/icons/icon.h"

// Stops at the first size that fails and returns 1, leaving the icons already written in place; a
// wrong number of arguments returns 2 before anything is made.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvalent-icons DIR NAME\n";
    return 2;
  }
  namespace fs = std::filesystem;
  for (const int size : quorvalent::kIconSizes) {
    const std::string side = std::to_string(size);
    const fs::path dir = fs::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code ec;
    // A directory that is already there is no error, so the tool can be run again over its own
    // output.
    fs::create_directories(dir, ec);
    if (ec) {
      std::cerr << "quorvalent-icons: " << dir.string() << ": " << ec.message() << '\n';
      return 1;
    }
    quorvalent::FrameBuffer fb;
    quorvalent::drawIcon(fb, size);
    std::string error;
    const std::string path = (dir / (std::string(argv[2]) + ".png")).string();
    // Takes just the top-left square that drawIcon filled, not the whole screen.
    if (!quorvalent::writePngPart(fb, 0, 0, size, size, quorvalent::kIconTransparent, path,
                                  error)) {
      std::cerr << "quorvalent-icons: " << error << '\n';
      return 1;
    }
  }
  return 0;
}
