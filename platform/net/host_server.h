#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/guest_keys.h"
#include "platform/net/host_share.h"

namespace quorvalent::net {

// Where a host listens, as --host gives it: "[ADDRESS:]PORT".
struct HostSettings {
  std::string address;  // empty: every interface of the machine
  uint16_t port = 0;    // 0: one the system picks
  // A relay to host through instead (--relay ADDRESS:PORT): the host listens
  // on nothing and connects out to it, and guests join through it.
  std::string relayAddress;
  uint16_t relayPort = 0;
};
// False with the reason when text is not [ADDRESS:]PORT (an IPv6 address
// in brackets); the address itself is checked as the host starts.
bool parseHostSettings(std::string_view text, HostSettings& settings, std::string& error);
// A relay's ADDRESS:PORT (an address is needed here) into settings.
bool parseRelaySettings(std::string_view text, HostSettings& settings, std::string& error);

// A running host: the guest's page and the game's connection on one port,
// served on a thread of its own. Destroyed, it sends its guests what is
// left (the last picture, the closing lines) for a moment at most and ends.
class GuestHost {
 public:
  virtual ~GuestHost() = default;
  // What a friend opens: http://ADDRESS:PORT/#join=TOKEN
  virtual std::string joinLink() const = 0;
  // What others open to watch, up to a few at once: http://ADDRESS:PORT/#watch=TOKEN
  virtual std::string watchLink() const = 0;
  // The machine had no address on a network: the link works only on it.
  virtual bool loopbackOnly() const = 0;
  virtual uint16_t port() const = 0;
};

// Starts listening; null with the reason when it cannot (no such address,
// the port taken, no randomness for the token).
std::unique_ptr<GuestHost> startHost(const HostSettings& settings, HostShare& share,
                                     GuestKeys& keys, std::string& error);

}  // namespace quorvalent::net
