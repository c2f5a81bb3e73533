/*
 * Parses the listening address and the relay address out of text. Both go through
 * parseHostSettings, which splits off the port, checks it and writes to settings after the last
 * check, so a failed parse leaves them as they were.
 */
#include <charconv>

#include "platform/net/host_server.h"

namespace quorvalent::net {

bool parseHostSettings(std::string_view text, HostSettings& settings, std::string& error) {
  std::string_view address;
  std::string_view port = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "an IPv6 address goes in brackets before the port, as [::1]:7777";
      return false;
    }
    // For "[::1]:7777" close is 4, so the address is the three characters "::1" and the port
    // starts at 6.
    address = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (address.find(':') != std::string_view::npos) {
      error = "an IPv6 address goes in brackets before the port, as [::1]:7777";
      return false;
    }
  }
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), value);
  // Comparing end with the text's end refuses trailing characters, as in "80x".
  if (port.empty() || failure != std::errc() || end != port.data() + port.size() || value > 65535) {
    error = "the port must be a number from 0 to 65535";
    return false;
  }
  // A bare port may leave the address empty, but ":7777" and "[]:7777" may not.
  if (address.empty() && text.find(':') != std::string_view::npos) {
    error = "the address before the port is empty";
    return false;
  }
  settings.address = std::string(address);
  settings.port = static_cast<uint16_t>(value);
  return true;
}

bool parseRelaySettings(std::string_view text, HostSettings& settings, std::string& error) {
  // Parsed into a temporary, so the host's own address and port in settings stay untouched.
  HostSettings relay;
  if (!parseHostSettings(text, relay, error)) return false;
  if (relay.address.empty() || relay.port == 0) {
    error = "a relay is ADDRESS:PORT, both given";
    return false;
  }
  settings.relayAddress = relay.address;
  settings.relayPort = relay.port;
  return true;
}

}  // namespace quorvalent::net
