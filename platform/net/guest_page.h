#pragma once

#include <string_view>

namespace quorvalent::net {

// The guest's page as the host serves it (guest/ in the sources, built in).
extern const std::string_view kGuestPageHtml;
extern const std::string_view kGuestPageScript;

}  // namespace quorvalent::net
