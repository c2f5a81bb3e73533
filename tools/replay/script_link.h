#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalent::replay {

// The most a link's script may hold once decoded, and what a page's link
// may carry before decoding: a link is for a short game (a two-minute one
// is a few kilobytes); a longer one goes as a file.
inline constexpr std::size_t kMaxLinkScriptBytes = 48 * 1024;
inline constexpr std::size_t kMaxLinkTextBytes = (kMaxLinkScriptBytes + 2) / 3 * 4;

// base64url (RFC 4648, section 5), without padding; a link's script is
// written so.
std::string encodeBase64Url(std::string_view bytes);
// The bytes again; padding ('=') is allowed at the end. Nothing for any
// other character, a length no encoding has, or more than max_bytes.
std::optional<std::string> decodeBase64Url(std::string_view text, std::size_t max_bytes);

// The seed a script is meant for, from its line "# seed: N" (as the recorder
// writes it), if it has one.
std::optional<uint64_t> scriptSeed(std::string_view text);

// The script as a link carries it: the seed's line first, then its own
// lines but those that are only a comment or blank, without CRs or a
// byte-order mark. It parses to the same events.
std::string linkScript(std::string_view text, uint64_t seed);

}  // namespace quorvalent::replay
