// The SDL backend under SDL's offscreen video driver and its disk audio
// driver, driven through the same Platform the game uses, with synthetic
// SDL events for the keyboard.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/png.h"
#include "platform/facade/platform.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/square_wave.h"
#include "tests/sdl/signal_measures.h"
#include "tests/support/queue_sink.h"
#include "tests/support/test_files.h"

// libdbus keeps a buffer for good once SDL has looked for a desktop session.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace quorvalent {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// SDL reads these when the screen is opened. The software renderer keeps
// GPU drivers (and their own leaks) out of the test.
void useOffscreenDrivers(const fs::path& audio_file) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
}

// sym is the key's own character in the layout, as SDL reports it.
void pushKey(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false,
             SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym != SDLK_UNKNOWN ? sym : SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushKeyUp(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushEvent(Uint32 type, Uint8 window_event = 0) {
  SDL_Event event{};
  event.type = type;
  event.window.event = window_event;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useOffscreenDrivers(audioFile_);
    // The path the game takes without a GPU.
    backend_ = makeSdlBackend(PresentPath::kWindowSurface);
    std::string error;
    ASSERT_TRUE(backend_->openScreen(error)) << error;
    platform_ = std::make_unique<Platform>(*backend_);
    platform_->InitGraph();
    ASSERT_TRUE(platform_->graphicsOpen());
  }

  void TearDown() override {
    platform_.reset();
    backend_.reset();
  }

  // Every byte the keyboard has for the program now.
  std::vector<int> readAll() {
    std::vector<int> bytes;
    while (platform_->keyWaiting()) bytes.push_back(platform_->readKey());
    return bytes;
  }

  int exitStatusOfReadKey() {
    try {
      platform_->readKey();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  test_support::ScratchDir scratch_{"sdl"};
  fs::path audioFile_ = scratch_ / "audio.raw";
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Platform> platform_;
};

uint32_t pixelAt(const WindowSnapshot& shot, int x, int y) {
  return shot.argb[static_cast<std::size_t>(y) * shot.width + x];
}

TEST_F(SdlBackendTest, ThePresentedWindowShowsTheScreenInThePaletteColours) {
  platform_->SetFillStyle(kSolidFill, 4);
  platform_->Bar(10, 20, 29, 39);
  platform_->SetColor(14);
  platform_->Line(0, 479, 639, 479);
  platform_->keyWaiting();  // a poll shows the screen as it stands

  const WindowSnapshot shot = backend_->snapshot();
  // The offscreen desktop is 1024x768: the window opens at 1x.
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(pixelAt(shot, 10, 20), 0xFFAA0000u);
  EXPECT_EQ(pixelAt(shot, 29, 39), 0xFFAA0000u);
  EXPECT_EQ(pixelAt(shot, 30, 39), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 9, 20), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 0, 479), 0xFFFFFF55u);
  EXPECT_EQ(pixelAt(shot, 639, 479), 0xFFFFFF55u);
  EXPECT_EQ(pixelAt(shot, 639, 478), 0xFF000000u);
}

TEST_F(SdlBackendTest, AnUnchangedScreenIsNotUploadedAgainButAnExposeRedrawsIt) {
  platform_->keyWaiting();
  const PresentCounts first = backend_->presentCounts();
  platform_->delayMs(5);
  EXPECT_EQ(backend_->presentCounts().uploads, first.uploads);
  EXPECT_EQ(backend_->presentCounts().presents, first.presents);

  pushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
  platform_->keyWaiting();
  EXPECT_EQ(backend_->presentCounts().uploads, first.uploads);
  EXPECT_EQ(backend_->presentCounts().presents, first.presents + 1);

  platform_->Bar(0, 0, 5, 5);
  platform_->delayMs(1);
  EXPECT_EQ(backend_->presentCounts().uploads, first.uploads + 1);
  EXPECT_EQ(backend_->presentCounts().presents, first.presents + 2);
}

struct KeyCase {
  const char* name;
  void (*push)();
  std::vector<int> bytes;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class SdlKeysTest : public SdlBackendTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeysTest, KeyEventsGiveThePcBytes) {
  GetParam().push();
  EXPECT_EQ(readAll(), GetParam().bytes);
}

// What X11 sends for each: the key, then the text the layout types with it.
const KeyCase kKeyCases[] = {
    {"LetterFromItsText",
     [] {
       pushKey(SDL_SCANCODE_A);
       pushText("a");
     },
     {'a'}},
    {"ShiftedLetter",
     [] {
       pushKey(SDL_SCANCODE_A, KMOD_LSHIFT);
       pushText("A");
     },
     {'A'}},
    {"CyrillicLayout",
     [] {
       pushKey(SDL_SCANCODE_SEMICOLON);
       pushText("ж");
       pushKey(SDL_SCANCODE_GRAVE, KMOD_LSHIFT);
       pushText("Ё");
     },
     {0xA6, 0xF0}},
    {"AltLetterByPositionWithoutItsText",
     [] {
       pushKey(SDL_SCANCODE_W, KMOD_LALT);
       pushText("w");
     },
     {0, 17}},
    {"AltLetterInACyrillicLayout",
     [] {
       pushKey(SDL_SCANCODE_W, KMOD_RALT, false, 0x446);  // ц
       pushText("Ц");
     },
     {0, 17}},
    {"RightAltLetterIsAlt",
     [] {
       pushKey(SDL_SCANCODE_W, KMOD_RALT);
       pushText("w");
       pushKey(SDL_SCANCODE_E, KMOD_RALT);  // no text at all
     },
     {0, 17, 0, 18}},
    {"AltGrTypesTheLayoutsCharacter",
     [] {
       pushKey(SDL_SCANCODE_Q, KMOD_RALT, false, 'q');  // a German layout
       pushText("@");
       pushKey(SDL_SCANCODE_Q, KMOD_LALT);  // left Alt is always Alt
       pushText("@");
     },
     {'@', 0, 16}},
    {"CtrlLetterWithoutItsText",
     [] {
       pushKey(SDL_SCANCODE_A, KMOD_LCTRL);
       pushText("a");
     },
     {1}},
    {"CtrlQ", [] { pushKey(SDL_SCANCODE_Q, KMOD_RCTRL); }, {17}},
    {"EnterAndKeypadEnter",
     [] {
       pushKey(SDL_SCANCODE_RETURN);
       pushKey(SDL_SCANCODE_KP_ENTER);
     },
     {13, 13}},
    {"ArrowIsTwoBytes", [] { pushKey(SDL_SCANCODE_UP); }, {0, 72}},
    {"EscapeAndBackspace",
     [] {
       pushKey(SDL_SCANCODE_ESCAPE);
       pushKey(SDL_SCANCODE_BACKSPACE);
     },
     {27, 8}},
    {"ModifierAloneGivesNothing",
     [] {
       pushKey(SDL_SCANCODE_LSHIFT);
       pushKey(SDL_SCANCODE_LCTRL, KMOD_LCTRL);
     },
     {}},
    {"RepeatsQueue",
     [] {
       pushKey(SDL_SCANCODE_X);
       pushText("x");
       pushKey(SDL_SCANCODE_X, KMOD_NONE, true);
       pushText("x");
       pushKey(SDL_SCANCODE_LEFT);
       pushKey(SDL_SCANCODE_LEFT, KMOD_NONE, true);
     },
     {'x', 'x', 0, 75, 0, 75}},
    {"TextWithoutAKeyAsFromAnInputMethod", [] { pushText("№ё"); }, {0xFC, 0xF1}},
    {"CharactersCp866LacksAreDropped", [] { pushText("a€b"); }, {'a', 'b'}},
    {"SuppressionEndsWithTheKeysRelease",
     [] {
       pushKey(SDL_SCANCODE_RETURN);
       pushKeyUp(SDL_SCANCODE_RETURN);
       pushText("é1");  // composed text that comes late
     },
     {13, '1'}},
    {"AltEnterIsNotDelivered",
     [] {
       pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
       pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
     },
     {}},
    {"PauseSwallowsTheNextKeyAndItsText",
     [] {
       pushKey(SDL_SCANCODE_PAUSE);
       pushKey(SDL_SCANCODE_LSHIFT);  // a modifier does not end the pause
       pushKey(SDL_SCANCODE_K);
       pushText("k");
       pushKey(SDL_SCANCODE_M);
       pushText("m");
     },
     {'m'}},
};

INSTANTIATE_TEST_SUITE_P(Sdl, SdlKeysTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlBackendTest, PauseHaltsUntilTheNextKey) {
  pushKey(SDL_SCANCODE_PAUSE);
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pushKey(SDL_SCANCODE_K);
    pushText("k");
    pushKey(SDL_SCANCODE_M);
    pushText("m");
  });
  const auto start = Clock::now();
  platform_->delayMs(20);
  const auto held = Clock::now() - start;
  typist.join();
  EXPECT_GE(held, std::chrono::milliseconds(190));
  EXPECT_EQ(readAll(), std::vector<int>{'m'});
}

TEST_F(SdlBackendTest, AltEnterTogglesFullscreen) {
  pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  platform_->keyWaiting();
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (window == nullptr) window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  pushKey(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  platform_->keyWaiting();
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

struct BreakCase {
  const char* name;
  void (*cause)();
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class SdlBreakTest : public SdlBackendTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(SdlBreakTest, EndsTheRunWithStatus255AtTheNextReadKey) {
  pushKey(SDL_SCANCODE_A);
  pushText("a");
  GetParam().cause();
  EXPECT_EQ(exitStatusOfReadKey(), kExitBreak);
}

const BreakCase kBreakCases[] = {
    {"WindowClosed", [] { pushEvent(SDL_QUIT); }},
    {"CtrlBreak", [] { pushKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL); }},
    {"Sigint", [] { std::raise(SIGINT); }},
    {"Sigterm", [] { std::raise(SIGTERM); }},
    {"SighupTheTerminalClosed", [] { std::raise(SIGHUP); }},
    {"WindowClosedDuringPause",
     [] {
       pushKey(SDL_SCANCODE_PAUSE);
       pushEvent(SDL_QUIT);
     }},
};

INSTANTIATE_TEST_SUITE_P(Sdl, SdlBreakTest, ::testing::ValuesIn(kBreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output that cannot take the closing lines: each write fails with
// its reason and the game lives on to say so.
struct ConsoleCase {
  const char* name;
  int (*open)();  // a descriptor to put in place of standard output
  const char* reason;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
  *os << c.name;
}

class SdlConsoleTest : public SdlBackendTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(SdlConsoleTest, AWriteThatFailsIsKeptWithItsReason) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int replacement = GetParam().open();
  ASSERT_GE(replacement, 0);
  ASSERT_EQ(dup2(replacement, STDOUT_FILENO), STDOUT_FILENO);
  close(replacement);
  EXPECT_EQ(backend_->consoleFailure(), "");
  backend_->writeConsole("Quorvalent Tennis\r\n");
  backend_->writeConsole("Thanks for playing!\r\n");
  const std::string failure = backend_->consoleFailure();
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(failure, GetParam().reason);
}

const ConsoleCase kConsoleCases[] = {
    {"ClosedPipe",
     [] {
       int ends[2];
       if (pipe(ends) != 0) return -1;
       close(ends[0]);
       return ends[1];
     },
     "Broken pipe"},
    {"FullDevice", [] { return open("/dev/full", O_WRONLY); }, "No space left on device"},
};

INSTANTIATE_TEST_SUITE_P(Sdl, SdlConsoleTest, ::testing::ValuesIn(kConsoleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal from outside, as from kill or the terminal: to the process, not
// to the thread that waits.
std::thread signalLater(int signal, int delay_ms, Clock::time_point& sent) {
  return std::thread([signal, delay_ms, &sent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    sent = Clock::now();
    kill(getpid(), signal);
  });
}

struct WaitCase {
  const char* name;
  void (*wait)(Platform&);
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class SdlSignalWakesTest : public SdlBackendTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SdlSignalWakesTest, TheRunEndsAtOnceWithStatus255) {
  Clock::time_point sent{};
  std::thread sender = signalLater(SIGTERM, 150, sent);
  int status = -1;
  try {
    GetParam().wait(*platform_);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  const auto ended = Clock::now();
  sender.join();
  EXPECT_EQ(status, kExitBreak);
  // The wait slept until an event woke it: no timer slice ran out on the way.
  EXPECT_EQ(backend_->timeouts(), 0u);
  // At once: a bound a loaded machine keeps (unloaded it is a few ms).
  EXPECT_LT(ended - sent, std::chrono::milliseconds(500));
}

const WaitCase kWaitCases[] = {
    {"MenuPoll",
     [](Platform& p) {
       for (;;) {
         if (p.keyWaiting()) p.readKey();
       }
     }},
    {"ReadKey", [](Platform& p) { p.readKey(); }},
    {"Delay", [](Platform& p) { p.delayMs(60000); }},
    {"Tone",
     [](Platform& p) {
       p.tone(100);
       p.delayMs(60000);
     }},
    {"ReadLine", [](Platform& p) { p.readLine(7); }},
    {"PauseHalt",
     [](Platform& p) {
       pushKey(SDL_SCANCODE_PAUSE);
       p.delayMs(1);  // halts here until the signal
       p.readKey();
     }},
};

INSTANTIATE_TEST_SUITE_P(Sdl, SdlSignalWakesTest, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The player's Ctrl+Break, unlike a signal, waits for the next key read.
TEST_F(SdlBackendTest, CtrlBreakDoesNotCutADelayShort) {
  pushKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  const auto start = Clock::now();
  platform_->delayMs(200);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(exitStatusOfReadKey(), kExitBreak);
}

TEST_F(SdlBackendTest, ReadKeyWaitsForAKeyThatComesLater) {
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pushKey(SDL_SCANCODE_LSHIFT);  // wakes the wait but gives no byte
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pushKey(SDL_SCANCODE_DOWN);
  });
  const auto start = Clock::now();
  EXPECT_EQ(platform_->readKey(), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(platform_->readKey(), 80);
  typist.join();
}

// An idle wait that finds an event already waiting returns with it, though
// it brings no key: the event may be all there is (a guest's host closing
// its line). Should the wait block instead, a key ends it after a while and
// the test says so.
TEST_F(SdlBackendTest, AnIdleWaitReturnsOnAnEventAlreadyWaitingThatBringsNoKey) {
  platform_->keyWaiting();  // what the window's opening brought is handled
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  bool rescued = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (returned.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) return;
    rescued = true;
    pushKey(SDL_SCANCODE_A);
  });
  pushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
  QueueSink sink;
  backend_->idle(platform_->frameBuffer(), sink);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  EXPECT_FALSE(rescued) << "the idle wait blocked after the event";
  EXPECT_EQ(sink.waiting(), "");
}

// How late a delay is belongs to the platform benchmark; here only a wait that
// overshoots by a whole timer slice every time fails. One late wake-up of
// five is the machine's load, not the backend's.
TEST_F(SdlBackendTest, DelayIsNeverShortNorASliceLate) {
  auto fastest = Clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    platform_->delayMs(50);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(50));
    fastest = std::min(fastest, took);
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(50 + 100));
}

TEST_F(SdlBackendTest, PrintScreenSavesNumberedPngsAndIsNotDelivered) {
  const test_support::ScratchDir dir("shots");
  std::vector<int> bytes;
  {
    test_support::WorkingDirectory in(dir.path());
    platform_->SetFillStyle(kSolidFill, 9);
    platform_->Bar(100, 100, 200, 150);
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    bytes = readAll();
  }

  EXPECT_TRUE(bytes.empty());
  for (const char* name : {"quorvalent-0001.png", "quorvalent-0002.png"}) {
    std::vector<uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(readPng((dir / name).string(), pixels, error)) << name << ": " << error;
    const FrameBuffer& fb = platform_->frameBuffer();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fb.data())) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "quorvalent-0003.png"));
}

// A screenshot that cannot be written is named on standard error, after the
// game's name, and play goes on.
TEST_F(SdlBackendTest, AScreenshotThatCannotBeSavedIsReported) {
  const test_support::ScratchDir dir("shots");
  std::vector<int> bytes;
  std::string errors;
  {
    // Not even root can create a file in a directory that is gone.
    fs::create_directory(dir / "gone");
    test_support::WorkingDirectory in(dir / "gone");
    fs::remove(dir / "gone");
    testing::internal::CaptureStderr();
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    bytes = readAll();
    errors = testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(errors.rfind("Quorvalent Tennis: the screenshot was not saved: ", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(errors.ends_with('\n')) << errors;
}

std::vector<float> readFloats(const fs::path& path) {
  const std::string bytes = test_support::readFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  // An opening of the device starts the file anew, so it may be empty.
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The sounding part of what the disk driver has written so far: from the
// first sample that is not silence to the last, and the silence after it.
struct Sounding {
  std::vector<float> tone;
  std::size_t silenceAfter = 0;
};

Sounding soundingPart(const fs::path& audio_file) {
  const std::vector<float> samples = readFloats(audio_file);
  const auto sounding = [](float s) { return s != 0.0f; };
  const auto first = std::find_if(samples.begin(), samples.end(), sounding);
  if (first == samples.end()) return {};
  const auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
  return {std::vector<float>(first, last), static_cast<std::size_t>(samples.end() - last)};
}

// Silence enough to tell that a tone has stopped: less than the speaker
// renders before it closes its device, which ends the file.
constexpr std::size_t kSilenceAfterATone = 48000 * 10 / 1000;
static_assert(kSilenceAfterATone <
              SdlSpeaker::kSilentBuffersBeforeClose * SdlSpeaker::kBufferFrames);

// Lets the game wait in short delays until the audio file shows cond (the
// audio thread may lag behind the clock on a loaded machine).
template <typename Cond>
bool waitForAudio(Platform& platform, const fs::path& audio_file, Cond cond) {
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  while (!cond(soundingPart(audio_file))) {
    if (Clock::now() > give_up) return false;
    platform.delayMs(5);
  }
  return true;
}

TEST_F(SdlBackendTest, A5000HzToneReachesTheAudioDevice) {
  ASSERT_TRUE(backend_->audioOpen());
  constexpr int kRate_hz = 48000;
  platform_->delayMs(30);
  platform_->tone(5000);
  ASSERT_TRUE(waitForAudio(*platform_, audioFile_, [](const Sounding& s) {
    return s.tone.size() >= kRate_hz * 300u / 1000;
  })) << "the tone did not reach the file";
  platform_->toneOff();
  // Where the device was at toneOff, give or take what stdio still holds.
  const std::size_t writtenAtOff = readFloats(audioFile_).size();
  ASSERT_TRUE(waitForAudio(*platform_, audioFile_, [](const Sounding& s) {
    return s.silenceAfter >= kSilenceAfterATone;
  })) << "the tone did not stop";
  platform_.reset();
  backend_.reset();  // closes the device and its file

  const Sounding sounding = soundingPart(audioFile_);
  const std::vector<float>& tone = sounding.tone;
  ASSERT_FALSE(tone.empty()) << "the audio file holds only silence";
  const std::size_t end = readFloats(audioFile_).size() - sounding.silenceAfter;
  // The tone stops within a few buffers of toneOff, however late the audio
  // thread ran; the file itself may hold back one stdio buffer (8 KB).
  constexpr std::size_t kFileBuffer = 8192 / sizeof(float);
  constexpr std::size_t kDeviceBuffers = 4 * SdlSpeaker::kBufferFrames;
  EXPECT_LT(end, writtenAtOff + kFileBuffer + kDeviceBuffers) << "samples";
  EXPECT_GE(tone.size(), kRate_hz * 300u / 1000) << "samples";
  EXPECT_NEAR(estimateFrequency_hz(tone, kRate_hz), 5000, 25);
  const double fundamental = goertzelPower(tone, 5000, kRate_hz);
  EXPECT_LT(goertzelPower(tone, 3000, kRate_hz), fundamental * 1e-3);
  float peak = 0;
  for (float s : tone) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(peak, 0.5f);
}

// Sounds a short tone, then waits until the quiet speaker has closed its
// device (the wait's own deadline closes it).
bool soundThenWaitForTheQuietClose(Platform& platform, SdlBackend& backend) {
  platform.tone(1000);
  platform.delayMs(50);
  platform.toneOff();
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  while (backend.audioDeviceOpen()) {
    if (Clock::now() > give_up) return false;
    platform.delayMs(100);
  }
  return true;
}

TEST_F(SdlBackendTest, AQuietSpeakerClosesItsDeviceWithinAWaitAndASignalStillEndsIt) {
  ASSERT_TRUE(backend_->audioDeviceOpen());
  platform_->tone(1000);
  platform_->delayMs(50);
  platform_->toneOff();
  // Nothing but the speaker's deadline happens before the signal.
  Clock::time_point sent{};
  std::thread sender = signalLater(SIGTERM, 1000, sent);
  const uint64_t timeoutsBefore = backend_->timeouts();
  EXPECT_EQ(exitStatusOfReadKey(), kExitBreak);
  const auto ended = Clock::now();
  sender.join();
  EXPECT_FALSE(backend_->audioDeviceOpen());
  EXPECT_TRUE(backend_->audioOpen()) << "closed while quiet, the device is still there";
  EXPECT_EQ(backend_->timeouts(), timeoutsBefore)
      << "closing the device is not a time limit of the wait";
  EXPECT_LT(ended - sent, std::chrono::milliseconds(500));
  // The device closed during the wait as soon as the tone had played, not
  // at the signal 1 s after it: the file ends with the few buffers of
  // silence that let the tone out, far from a second of it (the driver
  // writes about in real time; a loaded machine only makes the file shorter).
  const Sounding sounding = soundingPart(audioFile_);
  ASSERT_FALSE(sounding.tone.empty());
  EXPECT_GE(sounding.silenceAfter,
            std::size_t{SdlSpeaker::kSilentBuffersBeforeClose * SdlSpeaker::kBufferFrames})
      << "samples of silence";
  EXPECT_LT(sounding.silenceAfter, 48000u * 500 / 1000) << "samples of silence";
}

// The audio thread says when the silence after a tone has been rendered, so
// a wait does not poll for it: until then the quiet close is only a late
// limit of the wait; once told, it is due at once.
TEST_F(SdlBackendTest, TheAudioThreadSaysWhenTheQuietSpeakerMayClose) {
  setenv("SDL_DISKAUDIOFILE", (scratch_ / "second.raw").c_str(), 1);
  const Uint32 wake = SDL_RegisterEvents(1);
  SdlSpeaker speaker;
  ASSERT_TRUE(speaker.open(wake));
  ASSERT_TRUE(speaker.setTone(1000));
  ASSERT_TRUE(speaker.setTone(0));
  ASSERT_TRUE(speaker.deviceOpen());
  EXPECT_GE(speaker.msUntilQuietClose(), 250) << "a wait would wake before the audio thread says";
  bool told = false;
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  while (!told && Clock::now() < give_up) {
    SDL_PumpEvents();
    SDL_Event event;
    told = SDL_PeepEvents(&event, 1, SDL_GETEVENT, wake, wake) == 1;
    if (!told) SDL_Delay(2);
  }
  ASSERT_TRUE(told) << "no event from the audio thread";
  EXPECT_EQ(speaker.msUntilQuietClose(), 0);
  speaker.closeIfQuiet();
  EXPECT_FALSE(speaker.deviceOpen());
  EXPECT_TRUE(speaker.available());
}

// Every tone opens the device again and every silence closes it: many times
// over, each tone still reaches the device, with no line of failure.
TEST_F(SdlBackendTest, SixHundredTonesReopenTheDeviceEachTime) {
  ::testing::internal::CaptureStderr();
  int reopened = 0;
  for (int i = 0; i < 600; ++i) {
    platform_->tone(i % 2 == 0 ? 440 : 880);
    reopened += backend_->audioDeviceOpen() ? 1 : 0;
    platform_->delayMs(1);
    platform_->toneOff();
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (backend_->audioDeviceOpen() && Clock::now() < give_up) platform_->delayMs(5);
    ASSERT_FALSE(backend_->audioDeviceOpen()) << "tone " << i << ": the device stayed open";
  }
  // SDL's disk driver says where it writes at each opening; the game says nothing.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Quorvalent Tennis"), std::string::npos) << said.substr(0, 300);
  EXPECT_EQ(reopened, 600);
  EXPECT_TRUE(backend_->audioOpen());
}

TEST_F(SdlBackendTest, AToneAfterTheQuietCloseReopensTheDeviceAndRampsUpFromZero) {
  ASSERT_TRUE(soundThenWaitForTheQuietClose(*platform_, *backend_)) << "the device stayed open";
  constexpr int kRate_hz = 48000;
  platform_->tone(2000);
  EXPECT_TRUE(backend_->audioDeviceOpen());
  // Opening the device starts its file anew: it holds only the new tone.
  ASSERT_TRUE(waitForAudio(*platform_, audioFile_, [](const Sounding& s) {
    return s.tone.size() >= kRate_hz * 100u / 1000;
  })) << "the tone did not reach the file";
  platform_->toneOff();
  ASSERT_TRUE(waitForAudio(*platform_, audioFile_, [](const Sounding& s) {
    return s.silenceAfter >= kSilenceAfterATone;
  })) << "the tone did not stop";
  platform_.reset();
  backend_.reset();

  const std::vector<float> samples = readFloats(audioFile_);
  ASSERT_GT(samples.size(), 0u);
  const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0; });
  ASSERT_NE(first, samples.end());
  // No step: within the 2 ms ramp each sample stays under the rising gain
  // (the tone starts with gain 0 at phase 0, so it sounds from its third).
  constexpr int kRampSamples = kRate_hz * SquareWave::kRampMs / 1000;
  constexpr float kAmplitude = 0.25f;
  const std::size_t start = static_cast<std::size_t>(first - samples.begin());
  for (int n = 0; n < kRampSamples && start + n < samples.size(); ++n) {
    ASSERT_LE(std::abs(samples[start + n]), kAmplitude * (n + 2) / kRampSamples + 1e-5f)
        << "sample " << n << " of the tone";
  }
  const Sounding sounding = soundingPart(audioFile_);
  EXPECT_NEAR(estimateFrequency_hz(sounding.tone, kRate_hz), 2000, 10);
}

TEST_F(SdlBackendTest, ADeviceThatDoesNotOpenAgainLeavesTheGameSilentWithOneLine) {
  ASSERT_TRUE(soundThenWaitForTheQuietClose(*platform_, *backend_)) << "the device stayed open";
  setenv("SDL_DISKAUDIOFILE", (scratch_ / "gone" / "audio.raw").c_str(), 1);
  ::testing::internal::CaptureStderr();
  for (int freq_hz : {440, 880, 440}) {
    platform_->tone(freq_hz);
    platform_->delayMs(20);
    platform_->toneOff();
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "Quorvalent Tennis: the sound device did not open again; the game plays silently\n");
  EXPECT_FALSE(backend_->audioOpen());
  EXPECT_FALSE(backend_->audioDeviceOpen());
  // The rest of the game goes on.
  pushKey(SDL_SCANCODE_A);
  pushText("a");
  EXPECT_EQ(platform_->readKey(), 'a');
}

struct AccelerationCase {
  const char* value;  // nullptr: not set
  bool surface;       // the window surface, not a renderer
};

void PrintTo(const AccelerationCase& c, std::ostream* os) {
  *os << "SDL_FRAMEBUFFER_ACCELERATION=" << (c.value != nullptr ? c.value : "(unset)");
}

class SdlPathChoiceTest : public ::testing::TestWithParam<AccelerationCase> {};

// SDL's framebuffer switch in the environment decides the path; without it a
// window at 1x (the offscreen driver's 1024x768 display) takes the surface,
// however slow a build converts (a sanitizer build is slow enough to tip a
// timing).
TEST_P(SdlPathChoiceTest, TheEnvironmentsFramebufferSwitchOrTheScalePicksThePath) {
  test_support::ScratchDir scratch{"sdl"};
  useOffscreenDrivers(scratch / "audio.raw");
  unsetenv("SDL_RENDER_DRIVER");
  if (GetParam().value != nullptr) {
    setenv("SDL_FRAMEBUFFER_ACCELERATION", GetParam().value, 1);
  } else {
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
  const auto made = makeSdlBackend();
  SdlBackend& backend = *made;
  std::string error;
  ASSERT_TRUE(backend.openScreen(error)) << error;
  const std::string names = backend.driverNames();
  EXPECT_EQ(names.ends_with("window surface"), GetParam().surface) << names;
}

const AccelerationCase kAccelerationCases[] = {
    {"0", true},  {"false", true},        {"Software", true},
    {"1", false}, {"software_no", false}, {nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Sdl, SdlPathChoiceTest, ::testing::ValuesIn(kAccelerationCases),
                         [](const auto& info) { return "Value" + std::to_string(info.index); });

TEST(SdlBackendNoDisplay, OpenScreenFailsWhenSdlFallsBackToAnInvisibleDriver) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":32767", 1);  // no such X server
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto made = makeSdlBackend();
  SdlBackend& backend = *made;
  std::string error;
  const bool opened = backend.openScreen(error);
  if (opened) GTEST_SKIP() << "this machine has a display SDL can reach without X11";
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

TEST(SdlBackendNoDisplay, ARequestedDriverThatCannotStartGivesSdlsReason) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":32767", 1);
  const auto made = makeSdlBackend();
  SdlBackend& backend = *made;
  std::string error;
  EXPECT_FALSE(backend.openScreen(error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvalent
