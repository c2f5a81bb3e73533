#pragma once

namespace quorvalent {

// What program/key_help.cpp and program/command_line.cpp make of their
// tables, written at build time (tools/page_texts) for the page: the keys'
// help as keyHelpText() gives it, and usageText().
extern const char kPageKeyTable[];
extern const char kPageUsage[];

}  // namespace quorvalent
