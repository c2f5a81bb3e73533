#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"

namespace quorvalent {

// Saves the screen as a 16-colour palette PNG. The bytes depend only on the
// pixels (no time stamp), so equal screens give equal files.
bool writePng(const FrameBuffer& fb, const std::string& path, std::string& error);

// Saves the width x height part of the screen whose top-left corner is (x, y)
// the same way; colour `transparent` is see-through (-1: none is).
bool writePngPart(const FrameBuffer& fb, int x, int y, int width, int height, int transparent,
                  const std::string& path, std::string& error);

// Reads a 640x480 PNG of palette colours (palette or RGB) back to palette
// indices, row-major. Fails on another size or a colour not in the palette.
bool readPng(const std::string& path, std::vector<uint8_t>& palette_indices, std::string& error);

}  // namespace quorvalent
