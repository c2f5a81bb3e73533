#include "tools/icons/icon.h"

#include <algorithm>
#include <cmath>

#include "game/court.h"

namespace quorvalent {
namespace {

// A sixteenth of the icon's side, times n, rounded to whole pixels.
int at(double n, int size) {
  return static_cast<int>(std::lround(n * size / 16));
}

}  // namespace

void drawIcon(FrameBuffer& fb, int size) {
  const int last = size - 1;
  fb.setFillStyle(kSolidFill, kIconTransparent);
  fb.bar(0, 0, last, last);

  // The black surround and the green court inside it, as on the screen.
  const int margin = std::max(1, at(0.5, size));
  fb.setFillStyle(kSolidFill, kMarginColor);
  fb.bar(margin, margin, last - margin, last - margin);
  const int court = at(1, size) + margin / 2 + 1;
  fb.setFillStyle(kSolidFill, kCourtColor);
  fb.bar(court, court, last - court, last - court);

  // The net across the middle: the game's white checks where they show as
  // checks, a plain white line on the smaller icons.
  const bool checks = size >= 128;
  const int netHeight = checks ? at(1, size) : std::max(1, at(0.5, size));
  const int netTop = (size - netHeight) / 2;
  fb.setFillStyle(checks ? kInterleaveFill : kSolidFill, kNetColor);
  fb.bar(court, netTop, last - court, netTop + netHeight - 1);

  // Player 2's racket up left, player 1's down right.
  const int racketHeight = std::max(2, at(1, size));
  fb.setFillStyle(kSolidFill, kRacketColor);
  fb.bar(at(3, size), at(3, size), at(8, size) - 1, at(3, size) + racketHeight - 1);
  fb.bar(at(8, size), at(12, size), at(13, size) - 1, at(12, size) + racketHeight - 1);

  // The ball on its way down to player 1: a round ball where there is room
  // for one, a 2x2 dot on the smallest icons.
  fb.setFillStyle(kSolidFill, kBallColor);
  if (size < 32) {
    const int x = at(10, size) - 1;
    const int y = at(10, size) - 1;
    fb.bar(x, y, x + 1, y + 1);
  } else {
    const int radius = at(0.75, size);
    fb.setColor(kBallColor);
    fb.fillEllipse(at(10, size), at(10, size), radius, radius);
  }
}

std::vector<uint32_t> iconArgb(int size) {
  FrameBuffer fb;
  drawIcon(fb, size);
  std::vector<uint32_t> argb;
  argb.reserve(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t index = fb.pixel(x, y);
      const Rgb& rgb = kPalette[index & 15];
      argb.push_back(index == kIconTransparent
                         ? 0u
                         : 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b);
    }
  }
  return argb;
}

}  // namespace quorvalent
