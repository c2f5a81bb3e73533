#pragma once

#include "game/game_state.h"
#include "game/mode_rules.h"
#include "platform/facade/platform.h"

namespace quorvalent {

// Each frame holds its picture this long: the game's pace.
inline constexpr int kFrameHold_ms = 500;

// One racket's description (rackets.cpp).
struct Racket;

// The game: one GameState and the parameterless routines that share it. The
// program flow around it (program/) builds on this class.
class Tennis {
 public:
  explicit Tennis(Platform& platform) : platform(platform) {}
  Tennis(const Tennis&) = delete;
  Tennis& operator=(const Tennis&) = delete;

  // --- the games ---
  void WallGame();
  void TwoPlayerGame();
  void TrainingGame();
  void UpdateScoreTexts();
  // Scores to 0 and both rackets to their places, as every pass of the menu
  // begins.
  void ResetScoresAndRackets();

 private:
  // --- the games, inside ---
  // Each mode's rules, in its own file.
  static const ModeRules kWallRules;
  static const ModeRules kTwoPlayerRules;
  static const ModeRules kTrainingRules;
  // The mode the frame cycle is running.
  const ModeRules* rules_ = &kWallRules;

  // Frame cycle and court (frame_cycle.cpp).
  void DrawCourt();
  void PlayFrames();
  void DrawWallScene();
  void DrawTwoPlayerScene();
  void DrawTrainingScene();
  void DrawNet();
  void DrawBall();
  void DrawScoreTexts();
  void ClearMargins();
  void ScorePoints();
  // The speaker sounds freq_hz for length_ms while the game waits.
  void Sound(int freq_hz, int length_ms);

  // Rackets and hits (rackets.cpp), each routine of a racket a call into
  // one implementation over that racket's description.
  void PaintBallOver();
  void Racket1Keys();
  void Racket2Keys();
  void DrawRacket1();
  void DrawRacket2();
  void EraseRacket1();
  void EraseRacket2();
  void ClampRackets();
  void HitRacket1();
  void HitRacket2();
  void RacketKeys(const Racket& racket);
  void DrawRacket(const Racket& racket);
  void EraseRacket(const Racket& racket);
  void HitRacket(const Racket& racket);

  // The modes' own steps.
  void WallBounce();
  void HitRacket2OrPaintOver();
  void WallPointReset();
  void TwoPlayerPointReset();
  void TrainingPointReset();

 public:
  Platform& platform;
  GameState state;
};

}  // namespace quorvalent
