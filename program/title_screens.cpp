// The logo and the welcome screen with the entry of the two names.
#include "program/tennis_program.h"

namespace quorvalent {

// Both screens draw in the colour InitGraph leaves in force, white.
void TennisProgram::ShowLogo() {
  platform.announceScreen(ScreenKind::kTitle);
  platform.ClearViewPort();
  platform.Ellipse(250, 200, 90, 280, 100, 70);
  platform.Line(300, 130, 400, 130);
  platform.Line(350, 130, 350, 270);
  platform.OutTextXY(180, 280, "Quorvalent");
  platform.OutTextXY(310, 280, "Tennis");
}

void TennisProgram::AskNames() {
  platform.ClearViewPort();
  platform.OutTextXY(300, 240, "Wellcome");
  platform.OutTextXY(250, 250, "To Quorvalent Tennis");
  platform.readKey();

  // "\xFC" is the number sign in code page 866.
  platform.ClearViewPort();
  platform.OutTextXY(10, 8, "Enter the name of player \xFC 1:");
  platform.announceScreen(ScreenKind::kNameEntry);
  platform.setTextCursor(1, 2);
  state.name1.assign(platform.readLine(static_cast<int>(Name::capacity())).view());
  platform.OutTextXY(10, 37, "Enter the name of player \xFC 2:");
  platform.setTextCursor(1, 4);
  state.name2.assign(platform.readLine(static_cast<int>(Name::capacity())).view());
}

}  // namespace quorvalent
