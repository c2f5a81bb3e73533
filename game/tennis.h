#pragma once

#include <string>

#include "game/game_state.h"
#include "platform/platform.h"

namespace quorvalent {

// The whole game: one GameState and the parameterless routines that share it.
class Tennis {
 public:
  explicit Tennis(Platform& platform) : platform(platform) {}
  Tennis(const Tennis&) = delete;
  Tennis& operator=(const Tennis&) = delete;

  // Where the results log is created (the current directory unless a tool says otherwise).
  std::string resultsLogPath = "tennis.dat";

  // --- program flow (program/) ---
  void RunProgram();
  void ShowMenu();
  void ShowLogo();
  void AskNames();
  // Logs the game just played (if its scores differ) and remembers its result.
  void RecordResult();
  // The status the run ends with when RunProgram returns.
  int exitStatus() const { return exitStatus_; }

  // --- the games (game/) ---
  void WallGame();
  void TwoPlayerGame();
  void TrainingGame();
  void UpdateScoreTexts();

 private:
  // --- the games (game/), inside ---
  // Which mode the frame cycle is running; decides its plug points.
  enum class Mode : uint8_t { kWall, kTwoPlayer, kTraining };
  Mode mode = Mode::kWall;

  // Frame cycle and court (frame_cycle.cpp).
  void DrawCourt();
  void PlayFrames();
  void DrawWallScene();
  void DrawTwoPlayerScene();
  void DrawTrainingScene();
  void DrawNet();
  void DrawRacket1();
  void DrawRacket2();
  void DrawBall();
  void DrawScoreTexts();
  void ClearMargins();
  void PointReset();
  // The speaker sounds freq_hz for length_ms while the game waits.
  void Sound(int freq_hz, int length_ms);

  // Rackets and hits (rackets.cpp).
  void PaintBallOver();
  void Racket1Keys();
  void Racket2Keys();
  void EraseRacket1();
  void EraseRacket2();
  void ClampRackets();
  void HitRacket1();
  void HitRacket2();

  // The modes' own steps.
  void WallBounce();
  void WallScoring();
  void TwoPlayerScoring();
  void TrainingScoring();

 public:
  Platform& platform;
  GameState state;

 private:
  int exitStatus_ = 0;
  bool gamePlayed_ = false;  // a game ran in this pass of the main loop
  bool haveLastResult_ = false;
  int16_t lastScore2_ = 0;
  int16_t lastScore1_ = 0;
  bool logFailed_ = false;
};

// Runs the program on a backend and returns the exit status.
int runTennis(Backend& backend);

}  // namespace quorvalent
