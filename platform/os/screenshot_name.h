#pragma once

#include <string>

namespace quorvalent {

// The first of quorvalent-0001.png ... quorvalent-9999.png not yet taken in
// dir, as a path; empty when every name is taken.
std::string nextScreenshotPath(const std::string& dir);

}  // namespace quorvalent
