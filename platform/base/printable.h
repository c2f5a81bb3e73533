#pragma once

#include <string>
#include <string_view>

namespace quorvalent {

// Text for a message on a terminal: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 are shown as \xHH, so that an argument, a script
// or a path cannot move the cursor, clear the screen or retitle the window.
std::string printable(std::string_view bytes);

}  // namespace quorvalent
