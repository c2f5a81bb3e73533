/*
 * Takes a join link apart into the address, port, token and request target the desktop guest
 * connects with. The part before the slash gives the address and port; the part after the hash
 * gives an optional room, then either a join or a watch token. A link with a room leads to a
 * relay's path for that room, one without leads to "/".
 */
#include <charconv>

#include "platform/net/guest_client.h"
#include "platform/net/token.h"

namespace quorvalent::net {

bool parseJoinLink(std::string_view link, JoinLink& join, std::string& error) {
  // Set first, so that the early returns below carry it; success clears it.
  error = "a link is http://ADDRESS:PORT/#join=TOKEN, as the host printed it";
  constexpr std::string_view kScheme = "http://";
  if (!link.starts_with(kScheme)) return false;
  link.remove_prefix(kScheme.size());
  const std::size_t slash = link.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view authority = link.substr(0, slash);
  std::string_view rest = link.substr(slash);
  std::string_view address;
  std::string_view port;
  if (authority.starts_with('[')) {
    // An IPv6 address has colons of its own, so its brackets mark where it ends.
    const std::size_t close = authority.find("]:");
    if (close == std::string_view::npos) return false;
    address = authority.substr(1, close - 1);
    port = authority.substr(close + 2);
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return false;
    address = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  unsigned value = 0;
  // The end check turns down trailing characters: "80x" parses as 80 but stops before the x.
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (address.empty() || port.empty() || failure != std::errc() ||
      end != port.data() + port.size() || value == 0 || value > 65535) {
    return false;
  }
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos) return false;
  std::string_view fragment = rest.substr(hash + 1);
  std::string target = "/";
  if (fragment.starts_with("room=")) {
    const std::size_t amp = fragment.find('&');
    if (amp == std::string_view::npos) return false;
    // In "room=TOKEN&join=TOKEN" the room's token runs from after the five characters of "room="
    // up to the ampersand.
    const auto room = parseToken(fragment.substr(5, amp - 5));
    if (!room) return false;
    target = "/room/" + tokenText(*room);
    fragment.remove_prefix(amp + 1);
  }
  bool watch = false;
  if (fragment.starts_with("join=")) {
    fragment.remove_prefix(5);
  } else if (fragment.starts_with("watch=")) {
    fragment.remove_prefix(6);
    watch = true;
  } else {
    return false;
  }
  const auto token = parseToken(fragment);
  if (!token) {
    error = "the link's token is not 32 hex digits: copy the whole link";
    return false;
  }
  join = {std::string(address), static_cast<uint16_t>(value), *token, watch, target};
  error.clear();
  return true;
}

}  // namespace quorvalent::net
