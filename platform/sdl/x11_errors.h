#pragma once

namespace quorvalent {

// On X11: a BadWindow for an event sent to a window that is gone no longer
// ends the process; every other X error goes on to the handler before. Called
// before SDL's video starts, so that SDL keeps it to the end.
void forgiveSendsToGoneWindows();

}  // namespace quorvalent
