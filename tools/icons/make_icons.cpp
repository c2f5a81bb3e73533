// quorvalent-icons DIR NAME [ICO]: writes the desktop icons as
// DIR/NxN/apps/NAME.png, one for each size, drawn by the game's own screen
// code, and with ICO a Windows icon file of all of them.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/png.h"
#include "tools/icons/ico.h"
#include "tools/icons/icon.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: quorvalent-icons DIR NAME [ICO]\n";
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<quorvalent::IcoImage> images;
  for (const int size : quorvalent::kIconSizes) {
    const std::string side = std::to_string(size);
    const fs::path dir = fs::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      std::cerr << "quorvalent-icons: " << dir.string() << ": " << ec.message() << '\n';
      return 1;
    }
    quorvalent::FrameBuffer fb;
    quorvalent::drawIcon(fb, size);
    std::string error;
    const std::string path = (dir / (std::string(argv[2]) + ".png")).string();
    if (!quorvalent::writePngPart(fb, 0, 0, size, size, quorvalent::kIconTransparent, path,
                                  error)) {
      std::cerr << "quorvalent-icons: " << error << '\n';
      return 1;
    }
    std::ifstream png(path, std::ios::binary);
    images.push_back({size, std::string(std::istreambuf_iterator<char>(png), {})});
  }
  if (argc == 4) {
    std::ofstream ico(argv[3], std::ios::binary);
    ico << quorvalent::icoFile(images);
    ico.close();
    if (!ico) {
      std::cerr << "quorvalent-icons: cannot write " << argv[3] << '\n';
      return 1;
    }
  }
  return 0;
}
