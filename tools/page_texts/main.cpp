// Writes the texts the page shows of the program's tables (the keys' help,
// --help) as a C++ source, so that the page carries the texts and not the
// code that makes them (about 35 kB of WebAssembly).
//   quorvalent-page-texts OUT.cpp
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "program/command_line.h"
#include "program/key_help.h"

namespace {

// A string literal of any bytes: printable ASCII as it is, the rest as octal
// escapes (never ambiguous with what follows), split at each newline.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
      if (c == '\n') out += "\"\n    \"";
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvalent-page-texts OUT.cpp\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Written by quorvalent-page-texts from program/key_help.cpp and\n"
         "// program/command_line.cpp: not to be edited.\n"
         "#include \"app/page_texts.h\"\n\n"
         "namespace quorvalent {\n\n"
         "const char kPageKeyTable[] =\n    "
      << literal(quorvalent::keyHelpText())
      << ";\n\n"
         "const char kPageUsage[] =\n    "
      << literal(quorvalent::usageText()) << ";\n\n}  // namespace quorvalent\n";
  out.close();
  if (!out) {
    std::cerr << "quorvalent-page-texts: cannot write " << argv[1] << "\n";
    return 2;
  }
  return 0;
}
