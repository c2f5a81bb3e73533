#pragma once

#include <optional>
#include <string>

namespace quorvalent::record {

// Why the recorder must not write its script to path when the game runs in
// the current directory: the path names (also through a symbolic link or
// another name of the same file) a file the game writes itself, its results
// log tennis.dat or a PrintScreen picture quorvalent-NNNN.png; or, without
// force, a file that exists. nullopt when it may.
std::optional<std::string> refusedOutput(const std::string& path, bool force);

}  // namespace quorvalent::record
