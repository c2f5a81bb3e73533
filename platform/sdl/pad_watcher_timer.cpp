// Where there are no device nodes to sleep on, nothing is watched: the
// backend reads the pads on a short timer while one is plugged in, and looks
// for new ones on a slower one.
#include "platform/sdl/pad_watcher.h"

#include <utility>

namespace quorvalent {

PadWatcher::PadWatcher(std::string folder) : folder_(std::move(folder)) {}
PadWatcher::~PadWatcher() = default;
void PadWatcher::postTo(Uint32 event_type) {
  eventType_ = event_type;
}
void PadWatcher::watch(std::vector<std::string> paths) {
  paths_ = std::move(paths);
}
void PadWatcher::run() {}
void PadWatcher::post(Sint32) {}

}  // namespace quorvalent
