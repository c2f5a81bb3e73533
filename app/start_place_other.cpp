#include "app/start_place.h"

namespace quorvalent {

// A desktop entry says what it wants on the command line (the launcher).
void adaptToStart(CommandLine&) {}

}  // namespace quorvalent
