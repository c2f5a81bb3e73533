#pragma once

#include <string_view>

namespace quorvalent {

// Whether standard error reaches a terminal the player can read.
bool standardErrorIsTerminal();

// Shows text in a message box titled "Quorvalent Tennis cannot start" and
// waits until it is dismissed; false when no box could be shown (no
// display). SDL's own box, which needs no window of the game's.
bool showStartFailureBox(std::string_view text);

}  // namespace quorvalent
