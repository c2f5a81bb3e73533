#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvalent::relay {

// Where a relay listens and how much it takes on.
struct RelaySettings {
  std::string address = "0.0.0.0";
  uint16_t port = 0;     // 0: one the system picks
  int mostRooms = 1000;  // hosts' rooms at once
};

// A relay on a thread of its own: hosts connect out to it at /host/ROOM and
// keep lines open there; a guest that connects at /room/ROOM is paired with
// one of them, and from then on each message of either side goes to the
// other, one at a time (a slow guest slows its host's line, never a queue).
// It also serves the guest's page, as a host does.
class Relay {
 public:
  virtual ~Relay() = default;
  virtual uint16_t port() const = 0;
  // Guests paired with a host so far; rooms open now.
  virtual uint64_t pairs() const = 0;
  virtual int rooms() const = 0;
};

std::unique_ptr<Relay> startRelay(const RelaySettings& settings, std::string& error);

}  // namespace quorvalent::relay
