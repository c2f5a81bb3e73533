#include "platform/web/web_backend.h"
#include "program/tennis_program.h"

int main() {
  quorvalent::WebBackend backend;
  const int status = quorvalent::runTennis(backend);
  backend.finish(status);
  return status;
}
