#pragma once

#include <SDL.h>

#include <atomic>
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
// one stirs. Idle pads cost nothing. A folder not there yet is watched for
// from its parent, and picked up when it comes. One instance at a time.
class PadWatcher {
 public:
  static constexpr Sint32 kActivity = 1;
  static constexpr Sint32 kPlugged = 2;

  // folder: where the system makes the pads' device nodes.
  explicit PadWatcher(std::string folder = "/dev/input");
  PadWatcher(const PadWatcher&) = delete;
  PadWatcher& operator=(const PadWatcher&) = delete;
  ~PadWatcher();

  // Posts events of this type; 0 stops.
  void postTo(Uint32 event_type);
  // The device nodes of the pads that are open now.
  void watch(std::vector<std::string> paths);
  // False where nothing can be watched: the caller then reads the pads on a
  // timer of its own, and looks for new ones on a slower one.
  bool works() const { return works_; }

 private:
  void run();
  void post(Sint32 code);
  // Watches the folder, or else its parent for the folder to appear; false
  // when neither can be watched.
  bool watchFolder();
  // Reads the folder's events; true when a node (or the folder) came or went.
  bool takeFolderEvents();

  std::string folder_;
  bool works_ = false;
  int wake_[2] = {-1, -1};
  int inotify_ = -1;
  int folderWatch_ = -1;  // on the folder, once it is there
  int parentWatch_ = -1;  // on its parent while it is not
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::vector<std::string> paths_;
  bool changed_ = false;
  Uint32 eventType_ = 0;
  std::thread thread_;
};

}  // namespace quorvalent
