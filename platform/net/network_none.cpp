/*
 * Stands in for hosting and joining in a build without Boost: both entry points leave their reason
 * in error and return null, ignoring the other arguments.
 */
#include "platform/net/guest_client.h"
#include "platform/net/host_server.h"

namespace quorvalent::net {

std::unique_ptr<GuestHost> startHost(const HostSettings&, HostShare&, GuestKeys&,
                                     std::string& error) {
  error = "this build of the game cannot host: it was built without Boost";
  return nullptr;
}

std::unique_ptr<GuestClient> joinHost(const JoinLink&, std::function<void()>, std::string& error) {
  error = "this build of the game cannot join a host: it was built without Boost";
  return nullptr;
}

}  // namespace quorvalent::net
