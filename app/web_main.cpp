#include "platform/web/web_backend.h"
#include "program/program_run.h"

int main() {
  quorvalent::WebBackend backend;
  const int status = quorvalent::runTennis(backend);
  backend.finish(status);
  return status;
}
