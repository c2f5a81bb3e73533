#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/base/framebuffer.h"

namespace quorvalent::fuzz {

// Where a check failed: says what and stops the run, so that the fuzzer
// keeps the input as a reproducer.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A rectangle of pixels, both edges included; empty when x1 > x2 or y1 > y2.
struct Box {
  int x1, y1, x2, y2;
  bool empty() const { return x1 > x2 || y1 > y2; }
};

// The pixels an operation may change, worked out from its arguments alone and
// clipped to the screen.
Box boxOf(const DrawCall& call);

// Keeps a copy of the screen and the boxes of the drawing operations since it
// was last compared; settle() checks that every pixel that changed lies in
// one of those boxes and is one of the 16 colours.
class DrawChecker {
 public:
  DrawChecker();
  ~DrawChecker();
  DrawChecker(const DrawChecker&) = delete;
  DrawChecker& operator=(const DrawChecker&) = delete;

  // Also called for every operation as it is drawn.
  std::function<void(const DrawCall&, const Box&)> onCall;
  // Compares the screen with the copy (cheap when nothing was drawn).
  void settle();
  uint64_t calls() const { return calls_; }

 private:
  static void watch(const FrameBuffer& fb, const DrawCall& call);
  void record(const FrameBuffer& fb, const DrawCall& call);

  struct Drawn {
    DrawCall call;
    Box box;
  };
  static constexpr std::size_t kMaxPending = 256;
  std::array<uint8_t, kScreenWidth * kScreenHeight> shadow_{};
  std::array<Drawn, kMaxPending> pending_{};
  std::size_t pendingCount_ = 0;
  const FrameBuffer* fb_ = nullptr;
  uint64_t calls_ = 0;
  static DrawChecker* active_;
};

}  // namespace quorvalent::fuzz
