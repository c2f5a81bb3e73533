/*
 * Checks that drawing changes only pixels inside the box its operation may touch, and leaves only
 * colours 0 to 15. While a DrawChecker lives, drawWatcher passes each call through watch to
 * record, which queues the call with its box from boxOf. settle then compares the screen with
 * shadow_, the copy from the last check, and any changed pixel must lie in one of the queued
 * boxes. A broken rule ends the process through fail.
 */
#include "tests/fuzz/draw_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvalent::fuzz {

DrawChecker* DrawChecker::active_ = nullptr;

// Never returns: boxOf relies on this to end without a value after its switch.
void fail(const char* format, ...) {
  std::fputs("invariant failed: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

namespace {

int clampTo(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<int>(std::clamp(v, lo, hi));
}

// Takes the corners in either order and gives a box with inclusive edges. One wholly off the
// screen becomes {1, 1, 0, 0}, whose left edge is past its right, so no pixel is inside it.
Box clipped(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 < 0 || y2 < 0 || x1 >= kScreenWidth || y1 >= kScreenHeight) return {1, 1, 0, 0};
  return {clampTo(x1, 0, kScreenWidth - 1), clampTo(y1, 0, kScreenHeight - 1),
          clampTo(x2, 0, kScreenWidth - 1), clampTo(y2, 0, kScreenHeight - 1)};
}

// Widened before abs, because the most negative int has no positive int counterpart.
int64_t radius(int r) {
  return std::min<int64_t>(std::abs(int64_t{r}), 32767);
}

}  // namespace

Box boxOf(const DrawCall& call) {
  const int* a = call.args;
  using Op = DrawCall::Op;
  switch (call.op) {
    case Op::kReset:
    case Op::kClear:
      return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    case Op::kBar:
    case Op::kBar3D:
    case Op::kLine:
      return clipped(a[0], a[1], a[2], a[3]);
    // Args 2 and 3 are not read, so an arc gets the box of its whole ellipse: centre (250, 200)
    // with radii 100 and 70 gives 150 to 350 by 130 to 270.
    case Op::kEllipse:
      return clipped(a[0] - radius(a[4]), a[1] - radius(a[5]), int64_t{a[0]} + radius(a[4]),
                     int64_t{a[1]} + radius(a[5]));
    case Op::kFillEllipse:
      return clipped(a[0] - radius(a[2]), a[1] - radius(a[3]), int64_t{a[0]} + radius(a[2]),
                     int64_t{a[1]} + radius(a[3]));
    case Op::kText:
      // Without this, x2 would be x1 - 1 and clipped would swap the two into a real box.
      if (call.text.empty()) return {1, 1, 0, 0};
      return clipped(a[0], a[1], a[0] + 8 * static_cast<int64_t>(call.text.size()) - 1,
                     int64_t{a[1]} + 7);
    case Op::kConsoleCell:
      return clipped(a[0], a[1], int64_t{a[0]} + 7, int64_t{a[1]} + 15);
    case Op::kPixel:
      return clipped(a[0], a[1], a[0], a[1]);
  }
  fail("unknown drawing operation %d", static_cast<int>(call.op));
}

DrawChecker::DrawChecker() {
  if (active_ != nullptr) fail("two drawing checkers at once");
  active_ = this;
  drawWatcher = &DrawChecker::watch;
}

// Does not settle: calls still queued go unchecked unless settle ran before.
DrawChecker::~DrawChecker() {
  drawWatcher = nullptr;
  active_ = nullptr;
}

void DrawChecker::watch(const FrameBuffer& fb, const DrawCall& call) {
  active_->record(fb, call);
}

void DrawChecker::record(const FrameBuffer& fb, const DrawCall& call) {
  ++calls_;
  const Box box = boxOf(call);
  if (onCall) onCall(call, box);
  if (fb_ != nullptr && fb_ != &fb) fail("drawing on two screens at once");
  fb_ = &fb;
  Drawn& drawn = pending_[pendingCount_++];
  drawn.call = call;
  drawn.call.text = {};  // the text may not outlive the call
  drawn.box = box;
  // Emptied as soon as it is full, so the next call has a free slot.
  if (pendingCount_ == kMaxPending) settle();
}

// Eight pixels at a time: this runs over the whole screen every frame.
uint64_t word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void DrawChecker::settle() {
  if (pendingCount_ == 0 || fb_ == nullptr) return;
  const uint8_t* pixels = fb_->data();
  std::size_t hit = pendingCount_ - 1;  // the box that held the last changed pixel
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = pixels + y * kScreenWidth;
    uint8_t* copy = shadow_.data() + y * kScreenWidth;
    int first = 0;
    while (first < kScreenWidth && word(row + first) == word(copy + first)) first += 8;
    if (first == kScreenWidth) continue;
    while (row[first] == copy[first]) ++first;
    // Needs no lower bound: the row is known to differ, so some word stops the scan. If only pixel
    // 21 differs, first goes 16 then 21, and last goes 16, 23, then 21.
    int last = kScreenWidth - 8;
    while (word(row + last) == word(copy + last)) last -= 8;
    last += 7;
    while (row[last] == copy[last]) --last;
    // Most often one box holds all that changed on the row.
    uint8_t high = 0;
    // A value above 15 sets a bit that survives the OR, so high <= 15 clears the whole span at
    // once; otherwise the pixel loop below names the culprit.
    for (int x = first; x <= last; ++x) high |= row[x];
    bool spanInside = false;
    for (std::size_t i = pendingCount_; i > 0 && !spanInside && high <= 15; --i) {
      const Box& b = pending_[i - 1].box;
      spanInside = first >= b.x1 && last <= b.x2 && y >= b.y1 && y <= b.y2;
    }
    if (spanInside) {
      std::memcpy(copy + first, row + first, static_cast<std::size_t>(last - first + 1));
      continue;
    }
    // The changes may belong to several boxes, with untouched pixels between them, so each changed
    // pixel is looked up alone, trying the last box that matched first.
    for (int x = first; x <= last; ++x) {
      if (row[x] == copy[x]) continue;
      if (row[x] > 15) fail("pixel (%d, %d) holds %d, not a colour", x, y, row[x]);
      auto inside = [&](std::size_t i) {
        const Box& b = pending_[i].box;
        return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
      };
      if (!inside(hit)) {
        std::size_t i = pendingCount_;
        while (i > 0 && !inside(i - 1)) --i;
        if (i == 0) {
          const DrawCall& last = pending_[pendingCount_ - 1].call;
          fail(
              "pixel (%d, %d) changed outside the boxes of the last %zu drawing operations "
              "(the last: %d (%d, %d, %d, %d, %d, %d))",
              x, y, pendingCount_, static_cast<int>(last.op), last.args[0], last.args[1],
              last.args[2], last.args[3], last.args[4], last.args[5]);
        }
        hit = i - 1;
      }
      copy[x] = row[x];
    }
  }
  // shadow_ now equals the screen, so later changes must be explained by later calls.
  pendingCount_ = 0;
}

}  // namespace quorvalent::fuzz
