#pragma once

#include <span>
#include <string>

namespace quorvalent {

// One picture of a Windows icon: its side in pixels (1 to 256) and its PNG
// file's bytes.
struct IcoImage {
  int size;
  std::string png;
};

// The bytes of a Windows .ico file holding the images, each stored as PNG
// (which Windows reads since Vista), in the order given.
std::string icoFile(std::span<const IcoImage> images);

}  // namespace quorvalent
