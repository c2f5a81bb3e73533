#include "platform/sdl/sdl_backend.h"
#include "program/program_run.h"

int main() {
  const auto backend = quorvalent::makeSdlBackend();
  return quorvalent::runTennis(*backend);
}
