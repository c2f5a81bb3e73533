// The menu screen and the dispatch into the three modes.
#include "game/court.h"
#include "game/keys.h"
#include "program/tennis_program.h"

namespace quorvalent {
namespace {

bool isMenuCommand(uint8_t command) {
  return command == kMenuKeys.leave || command == kMenuKeys.wallGame ||
         command == kMenuKeys.twoPlayerGame || command == kMenuKeys.trainingGame;
}

}  // namespace

void TennisProgram::ShowMenu() {
  ResetScoresAndRackets();

  platform.ClearViewPort();
  // The box's fill stays in force: the game draws its court with it.
  platform.SetFillStyle(kSolidFill, kCourtColor);
  platform.SetColor(kLightBlue);
  platform.Bar3D(200, 200, 420, 300, 0, true);
  platform.SetColor(kRed);
  platform.OutTextXY(240, 210, "Quorvalent Tennis");
  platform.SetColor(kWhite);
  platform.OutTextXY(210, 230, "1 : one player game(wall)");
  platform.OutTextXY(210, 250, "2 : two players game");
  platform.OutTextXY(210, 270, "3 : training with the ball");
  platform.SetColor(kBlue);
  platform.OutTextXY(240, 290, "Ctrl+q : exit game");
  platform.SetColor(kLineColor);

  platform.announceScreen(ScreenKind::kMenu);
  // A command still in force from the last game ends the wait at once.
  for (;;) {
    if (platform.keyWaiting()) state.command = platform.readKey();
    if (isMenuCommand(state.command)) break;
  }

  // Intended: the command is tested afresh after each game, so a game that
  // ends with "3" in force goes straight into training, without the menu.
  if (state.command == kMenuKeys.wallGame) {
    gamePlayed_ = true;
    platform.announceScreen(ScreenKind::kWallGame);
    WallGame();
  }
  if (state.command == kMenuKeys.twoPlayerGame) {
    gamePlayed_ = true;
    platform.announceScreen(ScreenKind::kTwoPlayerGame);
    TwoPlayerGame();
  }
  if (state.command == kMenuKeys.trainingGame) {
    // The training entry zeroes the scores: log the game that led here first.
    if (gamePlayed_) RecordResult();
    gamePlayed_ = true;
    platform.announceScreen(ScreenKind::kTrainingGame);
    TrainingGame();
  }
}

}  // namespace quorvalent
