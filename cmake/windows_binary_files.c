/* Linked into every Windows program: files and the standard streams are
   bytes, as on POSIX systems, so that no CR is added before an LF and the
   outputs are those of the other builds. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void binaryFiles(void) {
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
