#include "platform/sdl/sdl_backend.h"
#include "program/tennis_program.h"

int main() {
  const auto backend = quorvalent::makeSdlBackend();
  return quorvalent::runTennis(*backend);
}
