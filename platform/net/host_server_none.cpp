/*
 * Makes every attempt to host fail: startHost starts nothing and returns null with the reason.
 */
#include "platform/net/host_server.h"

namespace quorvalent::net {

std::unique_ptr<GuestHost> startHost(const HostSettings&, HostShare&, GuestKeys&,
                                     std::string& error) {
  error = "this build of the game cannot host: it was built without Boost";
  return nullptr;
}

}  // namespace quorvalent::net
