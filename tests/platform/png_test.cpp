/*
 * Round-trips screens through PNG files: a frame buffer is written, read back as one palette index
 * per pixel and compared with the original. Files live in a scratch directory owned by the
 * fixture. libpng is also called directly, to make RGB input for the reader and to look at the
 * alpha values of a written part. Failures are judged by the returned bool together with a piece
 * of the error text.
 */
#include "platform/base/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

class PngTest : public testing::Test {
 protected:
  std::string tempPath(const std::string& name) const { return (scratch_ / name).string(); }

  // GoogleTest builds a new fixture object for each test, so this member is constructed afresh
  // every time.
  test_support::ScratchDir scratch_{"png"};
};

// A screen with every colour and the interleave pattern.
FrameBuffer scene() {
  FrameBuffer fb;
  for (int color = 0; color < 16; ++color) {
    fb.setFillStyle(kSolidFill, color);
    // Both corners are drawn, so bars of 40 columns meet without a gap: colour 0 covers x 0 to 39
    // and colour 15 covers x 600 to 639.
    fb.bar(color * 40, 0, color * 40 + 39, 239);
  }
  fb.setFillStyle(kInterleaveFill, 11);
  fb.bar(0, 240, 639, 479);
  fb.setColor(14);
  fb.outText(584, 472, "Quorval");
  return fb;
}

TEST_F(PngTest, WriteThenReadGivesTheSamePixels) {
  const FrameBuffer fb = scene();
  const std::string path = tempPath("roundtrip.png");
  std::string error;
  ASSERT_TRUE(writePng(fb, path, error)) << error;
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(readPng(path, pixels, error)) << error;
  // The size must be settled before memcmp, which reads that many bytes from both buffers.
  ASSERT_EQ(pixels.size(), size_t{kScreenWidth * kScreenHeight});
  EXPECT_EQ(0, std::memcmp(pixels.data(), fb.data(), pixels.size()));
}

// scene() runs twice, so the files come from two separate frame buffers. Anything that varies
// between writes, such as a time stored in the file, would break the equality.
TEST_F(PngTest, EqualScreensGiveEqualFiles) {
  const std::string a = tempPath("a.png");
  const std::string b = tempPath("b.png");
  std::string error;
  ASSERT_TRUE(writePng(scene(), a, error)) << error;
  ASSERT_TRUE(writePng(scene(), b, error)) << error;
  const std::string bytes = test_support::readFile(a);
  // A PNG signature alone takes 8 bytes, so two empty files cannot pass as equal.
  EXPECT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes, test_support::readFile(b));
}

// An RGB image written by libpng directly, for what the reader must refuse
// or accept.
void writeRgb(const std::string& path, int width, int height, Rgb color) {
  png_image image;
  // libpng's simplified API needs the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  // Three bytes per pixel with no padding, which matches the row stride of 0 passed below: libpng
  // then takes the rows as tightly packed.
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {color.r, color.g, color.b});
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

TEST_F(PngTest, ReadsRgbOfPaletteColours) {
  const std::string path = tempPath("rgb.png");
  writeRgb(path, kScreenWidth, kScreenHeight, kPalette[9]);
  std::vector<uint8_t> pixels;
  std::string error;
  ASSERT_TRUE(readPng(path, pixels, error)) << error;
  EXPECT_EQ(pixels, std::vector<uint8_t>(kScreenWidth * kScreenHeight, 9));
}

TEST_F(PngTest, PartOfTheScreenWithASeeThroughColour) {
  // Colour 5 stands for see-through; the part starts off the screen's corner.
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 5);
  // The bar covers x 10 to 25 and y 20 to 31, exactly the 16 by 12 part written below. The dot at
  // (12, 21) therefore lands at (2, 1) in the file.
  fb.bar(10, 20, 25, 31);
  fb.putPixel(12, 21, 14);
  const std::string path = tempPath("part.png");
  std::string error;
  ASSERT_TRUE(writePngPart(fb, 10, 20, 16, 12, 5, path, error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 12u);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  // Asking for RGBA makes libpng turn palette entries and their transparency into four bytes per
  // pixel. It has to be set before PNG_IMAGE_SIZE, which works from the format: 16 * 12 * 4 = 768
  // bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
  // Pixel (2, 1) starts at byte 4 * (1 * 16 + 2) = 72, and its alpha is at byte 75.
  const auto at = [&](int x, int y) { return &rgba[4 * (y * 16 + x)]; };
  EXPECT_EQ(at(0, 0)[3], 0);
  EXPECT_EQ(at(15, 11)[3], 0);
  const uint8_t* dot = at(2, 1);
  EXPECT_EQ(dot[3], 255);
  EXPECT_EQ(dot[0], kPalette[14].r);
  EXPECT_EQ(dot[1], kPalette[14].g);
  EXPECT_EQ(dot[2], kPalette[14].b);
}

// The message is only a fragment that the error must contain, so the rest of the wording may
// change.
struct BadCase {
  const char* name;
  int width, height;
  Rgb color;
  const char* message;
};

TEST_F(PngTest, RefusesWhatIsNotAScreen) {
  const BadCase cases[] = {
      {"WrongSize", 320, 200, {0, 0, 0}, "640x480"},
      {"ForeignColour", kScreenWidth, kScreenHeight, {1, 2, 3}, "not a palette colour"},
  };
  for (const BadCase& c : cases) {
    const std::string path = tempPath(c.name);
    writeRgb(path, c.width, c.height, c.color);
    std::vector<uint8_t> pixels;
    std::string error;
    EXPECT_FALSE(readPng(path, pixels, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(PngTest, ReportsFileErrors) {
  std::string error;
  EXPECT_FALSE(writePng(FrameBuffer{}, tempPath("no/such/dir.png"), error));
  EXPECT_NE(error.find("no/such/dir.png"), std::string::npos) << error;
  std::vector<uint8_t> pixels;
  // Emptied so that the next check sees only what readPng reports.
  error.clear();
  EXPECT_FALSE(readPng(tempPath("missing.png"), pixels, error));
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvalent
