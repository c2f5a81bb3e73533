/*
 * Packs three made-up pictures into an icon file, then walks its directory byte by byte. The
 * pictures must lie back to back in the order given, with nothing between them or after the last.
 */
#include "tools/icons/ico.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvalent {
namespace {

// Low byte first: 0x2C, 0x01 reads as 300. Without the casts, a byte such as 0x89 would turn
// negative where char is signed. The caller keeps i + 1 inside the string.
unsigned at16(const std::string& bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
}

std::uint32_t at32(const std::string& bytes, std::size_t i) {
  return at16(bytes, i) | static_cast<std::uint32_t>(at16(bytes, i + 2)) << 16;
}

TEST(IcoFileTest, EachEntryPointsAtItsOwnPicture) {
  // Pictures of different lengths, so that an offset off by one entry shows.
  const std::vector<IcoImage> images = {
      {16, "\x89PNG sixteen"}, {48, "\x89PNG forty-eight, longer"}, {256, std::string(300, 'x')}};
  const std::string ico = icoFile(images);
  EXPECT_EQ(at16(ico, 0), 0u);
  EXPECT_EQ(at16(ico, 2), 1u);  // an icon
  ASSERT_EQ(at16(ico, 4), images.size());
  // Pictures start after the 6-byte header and 16 bytes per entry: here at 54, 66 and 90, and the
  // file ends at 390.
  std::size_t end = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(images[i].size);
    const std::size_t entry = 6 + 16 * i;
    // A side of 256 does not fit the byte: it is written as 0.
    const unsigned side = images[i].size == 256 ? 0 : static_cast<unsigned>(images[i].size);
    EXPECT_EQ(static_cast<unsigned char>(ico[entry]), side);
    EXPECT_EQ(static_cast<unsigned char>(ico[entry + 1]), side);
    EXPECT_EQ(at16(ico, entry + 4), 1u);
    EXPECT_EQ(at16(ico, entry + 6), 32u);
    const std::uint32_t length = at32(ico, entry + 8);
    const std::uint32_t offset = at32(ico, entry + 12);
    EXPECT_EQ(offset, end);
    ASSERT_EQ(length, images[i].png.size());
    EXPECT_EQ(ico.substr(offset, length), images[i].png);
    end = offset + length;
  }
  EXPECT_EQ(ico.size(), end);
}

}  // namespace
}  // namespace quorvalent
