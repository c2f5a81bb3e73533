// The decoders of what a guest and a host send each other, under any bytes:
// a message read is one the encoder writes back (a guest's byte for byte, a
// host's tiles perhaps in a shorter form that reads the same), and nothing
// malformed reads at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/net/protocol.h"

using namespace quorvalent::net;

namespace {

[[noreturn]] void failed(const char* what) {
  std::fprintf(stderr, "invariant failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the side, so one corpus covers both.
  const std::span<const uint8_t> wire(data + 1, size - 1);
  if (data[0] & 1) {
    const auto message = decodeGuestMessage(wire);
    if (!message) return 0;
    const Bytes again = encode(*message);
    if (!std::equal(again.begin(), again.end(), wire.begin(), wire.end())) {
      failed("a guest's message encodes to other bytes than it was read from");
    }
    if (wire.size() > kLargestGuestMessage) failed("an oversize guest message was read");
  } else {
    const auto message = decodeHostMessage(wire);
    if (!message) return 0;
    const Bytes again = encode(*message);
    const auto reread = decodeHostMessage(again);
    if (!reread || !(*reread == *message)) failed("a host's message does not read back the same");
    if (!std::holds_alternative<Tiles>(*message) &&
        !std::equal(again.begin(), again.end(), wire.begin(), wire.end())) {
      failed("a host's message encodes to other bytes than it was read from");
    }
    if (again.size() > wire.size()) failed("a host's message grew when encoded again");
  }
  return 0;
}
