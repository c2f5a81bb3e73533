#pragma once

#include "program/command_line.h"

namespace quorvalent {

// What the way the game was started changes before it plays. On Windows a
// game started without a console (a double-click, the Start menu) has no
// console to show the closing lines in and a folder it may not write to:
// it plays in the player's own folder and keeps the closing screen. Anywhere
// else, and started from a console, nothing changes.
void adaptToStart(CommandLine& line);

}  // namespace quorvalent
