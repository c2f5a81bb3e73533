#include "game/tennis.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  const auto backend = quorvalent::makeSdlBackend();
  return quorvalent::runTennis(*backend);
}
