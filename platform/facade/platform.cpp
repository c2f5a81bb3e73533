#include "platform/facade/platform.h"

namespace quorvalent {
namespace {

// The speaker's timer divides 1,193,182 Hz by a 16-bit count, so nothing at
// or below 18 Hz can sound: such a tone is observed but stays silent.
constexpr int kHighestSilentTone_hz = 18;

}  // namespace

Platform::Platform(Backend& backend) : backend_(backend) {}

Platform::~Platform() {
  if (graphicsOpen_ || textScreenOpen_) backend_.closeScreen();
  backend_.setTone(0);
}

void Platform::InitGraph() {
  graphicsError_.clear();
  graphicsOpen_ = backend_.openScreen(graphicsError_);
  if (graphicsOpen_) fb_.reset();
  console_.setScreenShown(graphicsOpen_);
}

void Platform::CloseGraph() {
  console_.setScreenShown(false);
  console_.setCursor(1, 1);
  if (graphicsOpen_ && keepTextScreen_) {
    console_.showTextScreen();
    textScreenOpen_ = true;
  } else if (graphicsOpen_) {
    backend_.closeScreen();
  }
  graphicsOpen_ = false;
}

void Platform::holdTextScreen() {
  if (!textScreenOpen_ || screenLost_) return;
  backend_.holdScreen(fb_, *this);
  requireScreen();
}

void Platform::requireGraphics() {
  if (graphicsOpen_) return;
  writeConsoleLine("BGI Error: Graphics not initialized (use InitGraph)");
  // The backend's reason, as it gave it.
  if (!graphicsError_.empty()) backend_.writeError(graphicsError_ + '\n');
  throw ProgramExit{kExitGraphicsError};
}

void Platform::ClearViewPort() {
  requireGraphics();
  fb_.clear();
}

void Platform::SetColor(int color) {
  requireGraphics();
  fb_.setColor(color);
}

void Platform::SetFillStyle(int pattern, int color) {
  requireGraphics();
  fb_.setFillStyle(pattern, color);
}

void Platform::Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  requireGraphics();
  fb_.bar(x1, y1, x2, y2);
}

void Platform::Bar3D(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t depth, bool top) {
  requireGraphics();
  fb_.bar3d(x1, y1, x2, y2, depth, top);
}

void Platform::Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  requireGraphics();
  fb_.line(x1, y1, x2, y2);
}

void Platform::Ellipse(int16_t x, int16_t y, int16_t start_deg, int16_t end_deg, int16_t rx,
                       int16_t ry) {
  requireGraphics();
  fb_.ellipse(x, y, start_deg, end_deg, rx, ry);
}

void Platform::FillEllipse(int16_t x, int16_t y, int16_t rx, int16_t ry) {
  requireGraphics();
  fb_.fillEllipse(x, y, rx, ry);
}

void Platform::OutTextXY(int16_t x, int16_t y, std::string_view cp866) {
  requireGraphics();
  fb_.outText(x, y, cp866);
}

void Platform::keyPressed(PcKey key) {
  keys_.push(key);
}

void Platform::breakPressed() {
  breakPending_ = true;
}

void Platform::stopRequested() {
  stopRequested_ = true;
}

void Platform::screenLost(std::string_view reason) {
  if (screenLost_) return;
  screenLost_ = true;
  screenLostReason_ = reason;
}

void Platform::requireScreen() {
  if (screenLost_) throw ScreenLost{screenLostReason_};
}

bool Platform::keyWaiting() {
  // A poll straight after an empty one, with no time passed and nothing
  // drawn, is a wait loop: let the backend block a little instead of
  // spinning. Never with a key already queued (a wait within the same
  // millisecond may have brought one), and never for the first poll of a
  // frame that follows the menu's poll at once.
  looking_ = true;
  const bool queued = keys_.hasByte() || breakPending_ || screenLost_;
  if (!queued && lastPollEmpty_ && backend_.nowMs() == lastPollMs_ &&
      fb_.generation() == lastPollGeneration_) {
    backend_.idle(fb_, *this);
  } else {
    backend_.poll(fb_, *this);
  }
  // A pending break or a lost screen makes the next read end the run, so
  // each counts as a key.
  const bool waiting = keys_.hasByte() || breakPending_ || screenLost_;
  lastPollEmpty_ = !waiting;
  lastPollMs_ = backend_.nowMs();
  lastPollGeneration_ = fb_.generation();
  return waiting;
}

uint8_t Platform::readKey() {
  const int64_t start_ms = backend_.nowMs();
  looking_ = true;
  backend_.poll(fb_, *this);
  while (!keys_.hasByte() && !breakPending_ && !screenLost_) backend_.waitForInput(fb_, *this);
  if (breakPending_) handleBreak();
  requireScreen();
  const uint8_t byte = keys_.popByte();
  lastPollEmpty_ = false;
  if (observer_) observer_->onReadKey(start_ms, byte);
  return byte;
}

void Platform::setTextCursor(int column, int row) {
  console_.setCursor(column, row);
}

LineText Platform::readLine(int max) {
  keys_.dropPendingScan();
  return console_.readLine(max, *this);
}

void Platform::handleBreak() {
  keys_.clear();
  breakPending_ = false;
  stopRequested_ = false;
  console_.writeBreak();
  throw ProgramExit{kExitBreak};
}

void Platform::writeConsoleLine(std::string_view cp866) {
  if (breakPending_) handleBreak();
  console_.writeLine(cp866);
}

void Platform::tone(int freq_hz) {
  if (observer_) observer_->onTone(backend_.nowMs(), freq_hz);
  if (freq_hz <= kHighestSilentTone_hz) return;
  backend_.setTone(freq_hz);
}

void Platform::toneOff() {
  if (observer_) observer_->onToneOff(backend_.nowMs());
  backend_.setTone(0);
}

void Platform::delayMs(int ms) {
  const int64_t start_ms = backend_.nowMs();
  looking_ = false;
  if (observer_) observer_->onDelay(start_ms, ms);
  const int64_t deadline_ms = start_ms + ms;
  // The player's Ctrl+Break waits for the next key read; the system's
  // request to stop does not wait out a delay (nor so a tone).
  const auto stopIfRequested = [this] {
    if (stopRequested_ && breakPending_) handleBreak();
  };
  stopIfRequested();
  do {
    backend_.waitUntil(deadline_ms, fb_, *this);
    stopIfRequested();
    requireScreen();
  } while (backend_.nowMs() < deadline_ms);
}

void Platform::seedRandomFromClock() {
  random_.seed(backend_.clockSeed());
}

int Platform::randomBelow(int n) {
  const int value = static_cast<int>(random_.below(static_cast<uint32_t>(n)));
  if (observer_) observer_->onRandom(backend_.nowMs(), n, value);
  return value;
}

}  // namespace quorvalent
