#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/pc_key.h"
#include "platform/net/protocol.h"

namespace quorvalent::net {

// A host's link as it prints it: http://ADDRESS:PORT/#join=TOKEN (or
// #watch=TOKEN).
struct JoinLink {
  std::string address;  // an IP address or a name; an IPv6 address without brackets
  uint16_t port = 0;
  Token token{};
  bool watch = false;
  std::string target = "/";  // through a relay (#room=ROOM&join=TOKEN): /room/ROOM
};
bool parseJoinLink(std::string_view link, JoinLink& join, std::string& error);

// A guest's line to its host, served on a thread of its own: the host's
// messages wait for take(), the guest's keys go out at once.
class GuestClient {
 public:
  virtual ~GuestClient() = default;
  // The host's messages since the last call, in order.
  virtual void take(std::vector<HostMessage>& messages) = 0;
  virtual void press(PcKey key) = 0;
  // The line has closed, with the host's reason or the network's.
  virtual bool ended(std::string& reason) = 0;
};

// Connects and says hello; wake is called from the client's thread
// whenever a message has come or the line has closed. Null with the reason
// when the host cannot be reached.
std::unique_ptr<GuestClient> joinHost(const JoinLink& join, std::function<void()> wake,
                                      std::string& error);

}  // namespace quorvalent::net
