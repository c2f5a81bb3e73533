// A replay's link, as the page takes it from its address: any bytes either
// decode as base64url within the cap or are refused; what decodes encodes
// back to the same text, and a script that parses comes back whole from
// the form a link carries, with the seed it is played with.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/draw_check.h"
#include "tools/replay/script.h"
#include "tools/replay/script_link.h"

using namespace quorvalent;
using namespace quorvalent::replay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input as bytes a link carries.
  const std::string encoded = encodeBase64Url(text);
  if (decodeBase64Url(encoded, size) != std::string(text)) {
    fuzz::fail("%zu bytes do not come back from their base64url", size);
  }
  if (size > 0 && decodeBase64Url(encoded, size - 1)) fuzz::fail("a link past its cap decoded");

  // The input as a link's text.
  const auto decoded = decodeBase64Url(text, kMaxLinkScriptBytes);
  if (!decoded) return 0;
  std::string_view unpadded = text;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.remove_suffix(1);
  if (encodeBase64Url(*decoded) != unpadded)
    fuzz::fail("a link decodes to other bytes than its own");
  const ParsedScript script = parseScript(*decoded);
  if (!script.ok()) return 0;
  const uint64_t seed = scriptSeed(*decoded).value_or(size);
  const std::string linked = linkScript(*decoded, seed);
  const ParsedScript again = parseScript(linked);
  if (!again.ok() || again.events.size() != script.events.size()) {
    fuzz::fail("the link's form does not parse to the script's events:\n%s", linked.c_str());
  }
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    const ScriptEvent& a = script.events[i];
    const ScriptEvent& b = again.events[i];
    if (a.at_ms != b.at_ms || a.isBreak != b.isBreak || !(a.key == b.key)) {
      fuzz::fail("event %zu differs in the link's form:\n%s", i, linked.c_str());
    }
  }
  if (scriptSeed(linked) != seed) fuzz::fail("the link's form lost the seed");
  return 0;
}
