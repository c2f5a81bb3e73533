// Placeholder until the games land: a chosen mode returns at once.
#include "game/tennis.h"

namespace quorvalent {

void Tennis::WallGame() {}
void Tennis::TwoPlayerGame() {}
void Tennis::TrainingGame() {}
void Tennis::UpdateScoreTexts() {}

}  // namespace quorvalent
