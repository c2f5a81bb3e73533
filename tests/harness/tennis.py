"""What the game does that the tests count on: its window's title, the names
the players type, a frame's length, its tones, where it draws what a test
looks for, and the keys from the logo to the menu as a replay script."""

from .images import GREEN, LIGHT_BLUE, WHITE

WINDOW_TITLE = "Quorvalent Tennis"

# Player 1 plays the bottom racket and is named in every mode's scene, so the
# Cyrillic name (with "ё", which lies outside CP866's main Cyrillic block) is
# the one the compared screenshots show.
NAME1 = "Пётр"
NAME2 = "Ann"

# The game holds each frame for 500 ms.
FRAME_S = 0.5

# A racket's step up or down, one for each key read.
RACKET_LIFT = 10

HIT_TONE_HZ, HIT_TONE_MS = 100, 100
POINT_TONE_HZ, POINT_TONE_MS = 5000, 1000

# A racket's middle sends the ball straight at 7 pixels a frame: from a serve,
# this many frames to the far line.
SERVE_TO_FAR_LINE_FRAMES = 63

# The hit key of the side that serves, in the two-player game (script names).
SERVE_KEY = {"top": "Tab", "bottom": "Enter"}


def looks_like_menu(image):
    """The menu's green box with its light-blue outline."""
    return image.pixel(200, 200) == LIGHT_BLUE and image.pixel(300, 205) == GREEN


def serving_side(image):
    """In a two-player game's first frame: "top" or "bottom", the side whose
    racket holds the ball; None when the picture is no such frame."""
    if image.pixel(200, 100) != GREEN:
        return None
    top, bottom = image.pixel(325, 40) == WHITE, image.pixel(325, 440) == WHITE
    if top == bottom:
        return None
    return "top" if top else "bottom"


def ball_in_flight(image):
    """A returned ball on its way up from the bottom racket."""
    return any(image.pixel(325, y) == WHITE for y in range(300, 430))


class TitleScript:
    """The keys from the logo to the menu, as replay script lines: Space on the
    logo, Enter on the welcome screen, then each name and Enter at its prompt,
    each of the four screens left at its moment in `leave` (ms). With
    typing_step_ms each name is typed one character a line, the first
    typing_step_ms after its prompt came and each next one as long after, so
    each echo has a frame of its own. `before_names` are keys typed at each
    prompt before the name (script syntax), without typing_step_ms only.

    The *_ms spans are the times a replay of these lines shows each screen,
    for picking the replay's frames: start <= T < end."""

    def __init__(self, leave=(1000, 2000, 3000, 4000), typing_step_ms=0,
                 names=(NAME1, NAME2), before_names=("", "")):
        if typing_step_ms and any(before_names):
            raise ValueError("keys before a name are typed only with the whole name")
        self.leave, self.step, self.names, self.before = leave, typing_step_ms, names, before_names
        logo, welcome, prompt1, prompt2 = leave
        self.logo_ms = (0, logo)
        self.welcome_ms = (logo, welcome)
        self.prompt_ms = [(welcome, welcome + typing_step_ms if typing_step_ms else prompt1),
                          (prompt1, prompt1 + typing_step_ms if typing_step_ms else prompt2)]
        self.echo_ms = [[(start + typing_step_ms * (i + 1), start + typing_step_ms * (i + 2))
                         for i in range(len(name))] if typing_step_ms else []
                        for start, name in ((welcome, names[0]), (prompt1, names[1]))]
        self.menu_from_ms = prompt2

    def menu_ms(self, until_ms):
        return (self.menu_from_ms, until_ms)

    def lines(self):
        logo, welcome, prompt1, prompt2 = self.leave
        out = [f"{logo} Space", f"{welcome} Enter"]
        for name, before, came, left in zip(self.names, self.before, (welcome, prompt1),
                                            (prompt1, prompt2)):
            if self.step:
                out += [f'{came + self.step * (i + 1)} "{c}"' for i, c in enumerate(name)]
                out.append(f"{left} Enter")
            else:
                out.append(f'{left} {before + " " if before else ""}"{name}" Enter')
        return "\n".join(out) + "\n"
