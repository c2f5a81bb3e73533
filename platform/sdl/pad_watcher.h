#pragma once

#include <SDL.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvalent {

// SDL reads a joystick only when asked; left to itself, its event wait then
// wakes every millisecond while one is plugged in. So the backend turns that
// off and asks SDL to read the pads whenever this says something happened:
// a thread of ours sleeps on the pads' device nodes and on the folder where
// new ones appear, and posts an SDL event (code kActivity or kPlugged) when
// one stirs. Idle pads cost nothing. One instance at a time.
class PadWatcher {
 public:
  static constexpr Sint32 kActivity = 1;
  static constexpr Sint32 kPlugged = 2;

  PadWatcher();
  PadWatcher(const PadWatcher&) = delete;
  PadWatcher& operator=(const PadWatcher&) = delete;
  ~PadWatcher();

  // Posts events of this type; 0 stops.
  void postTo(Uint32 event_type);
  // The device nodes of the pads that are open now.
  void watch(std::vector<std::string> paths);
  // False where nothing can be watched: the caller then reads the pads on a
  // timer of its own while any is plugged in.
  bool works() const { return works_; }

 private:
  void run();
  void post(Sint32 code);

  bool works_ = false;
  int wake_[2] = {-1, -1};
  int folder_ = -1;  // inotify on /dev/input
  std::mutex mutex_;
  std::vector<std::string> paths_;
  bool changed_ = false;
  Uint32 eventType_ = 0;
  std::thread thread_;
};

}  // namespace quorvalent
