// The screen as a PNG file, through libpng's simplified interface, which
// reports errors as return values.
#include "platform/base/png.h"

#include <png.h>

#include <cstring>

namespace quorvalent {

// Passes -1 as the transparent colour, so the file carries no alpha.
bool writePng(const FrameBuffer& fb, const std::string& path, std::string& error) {
  return writePngPart(fb, 0, 0, kScreenWidth, kScreenHeight, -1, path, error);
}

// The rectangle is not checked here: the caller must keep it inside the screen, since libpng reads
// the pixels straight from fb.
bool writePngPart(const FrameBuffer& fb, int x, int y, int width, int height, int transparent,
                  const std::string& path, std::string& error) {
  png_image image;
  // libpng expects the struct zeroed and its version set before the first call on it.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Without a see-through colour the file has no alpha at all.
  const bool alpha = transparent >= 0;
  const std::size_t channels = alpha ? 4 : 3;
  image.format = alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  uint8_t colormap[kPalette.size() * 4];
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    // Entries are packed to the chosen format: colour 2 starts at byte 6 without alpha and at byte
    // 8 with it.
    uint8_t* entry = &colormap[channels * i];
    entry[0] = kPalette[i].r;
    entry[1] = kPalette[i].g;
    entry[2] = kPalette[i].b;
    if (alpha) entry[3] = static_cast<int>(i) == transparent ? 0 : 255;
  }
  // The stride stays a full screen row even for a narrower part, so each row starts right below
  // the last; (8, 2) begins at index 2 * 640 + 8 = 1288.
  if (!png_image_write_to_file(&image, path.c_str(), 0, fb.data() + y * kScreenWidth + x,
                               kScreenWidth, colormap)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool readPng(const std::string& path, std::vector<uint8_t>& palette_indices, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  if (image.width != kScreenWidth || image.height != kScreenHeight) {
    error = path + ": not a 640x480 image";
    // The header was read, so libpng still holds the open file and must be told to let go.
    png_image_free(&image);
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which takes the bytes per pixel from it: 640 * 480 * 3 = 921600.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  palette_indices.assign(kScreenWidth * kScreenHeight, 0);
  for (std::size_t i = 0; i < palette_indices.size(); ++i) {
    const uint8_t* p = &rgb[3 * i];
    std::size_t index = 0;
    while (index < kPalette.size() &&
           (kPalette[index].r != p[0] || kPalette[index].g != p[1] || kPalette[index].b != p[2])) {
      ++index;
    }
    if (index == kPalette.size()) {
      // Index 641 is reported as pixel 1,1. The output is partly filled by now, so it means
      // nothing after a false.
      error = path + ": pixel " + std::to_string(i % kScreenWidth) + "," +
              std::to_string(i / kScreenWidth) + " is not a palette colour";
      return false;
    }
    palette_indices[i] = static_cast<uint8_t>(index);
  }
  return true;
}

}  // namespace quorvalent
