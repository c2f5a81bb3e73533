#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace quorvalent::net {

// The guest's page as the host serves it (guest/ in the sources, built in).
extern const std::string_view kGuestPageHtml;
extern const std::string_view kGuestPageScript;

// What a host or a relay answers to a plain HTTP request: the page's two
// files and nothing else, with the headers every answer carries.
struct PageAnswer {
  int status = 404;       // 200, 404, or 405 for a method but GET and HEAD
  std::string_view type;  // the Content-Type of a 200
  std::string_view body;
};
PageAnswer answerPageRequest(std::string_view method, std::string_view target);
// The page runs only its own script and talks only to where it came from.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPageHeaders = {{
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
}};

}  // namespace quorvalent::net
