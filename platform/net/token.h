#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/protocol.h"

namespace quorvalent::net {

// A token from the system's own source of secure randomness; false when it
// has none to give.
bool randomToken(Token& token);

// As a link carries it: 32 lower-case hex digits.
std::string tokenText(const Token& token);
std::optional<Token> parseToken(std::string_view text);

// Whether two tokens are the same, in a time that does not depend on where
// they differ, so that timing a host tells nothing of its token.
bool sameToken(const Token& a, const Token& b);

}  // namespace quorvalent::net
