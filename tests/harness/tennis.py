"""What the game does that the tests count on: its window's title, the names
the players type, the seeds that make each side serve, the game's numbers
(a frame's length, its tones, the rackets' steps) as its replay shows them,
where it draws what a test looks for, and the keys from the logo to the menu
as a replay script."""

from collections import namedtuple

from .core import Failure
from .images import GREEN, LIGHT_BLUE, WHITE
from .replay import frame_at

WINDOW_TITLE = "Quorvalent Tennis"

# Player 1 plays the bottom racket and is named in every mode's scene, so the
# Cyrillic name (with "ё", which lies outside CP866's main Cyrillic block) is
# the one the compared screenshots show.
NAME1 = "Пётр"
NAME2 = "Ann"

# Replays are deterministic, and a run that goes straight to the two-player
# game (no wall bounce, no training ball before it) takes the serve's draw as
# its first random number: with these seeds the top and the bottom player
# serve. read_rules() fails, naming the seed, if one stops doing so.
SERVE_SEEDS = {"top": 2, "bottom": 1}

# The hit key of the side that serves, in the two-player game (script names).
SERVE_KEY = {"top": "Tab", "bottom": "Enter"}


class Tone:
    """A tone the game sounds: its frequency and how long it lasts."""

    def __init__(self, hz, ms):
        self.hz, self.ms = hz, ms

    def __repr__(self):
        return f"{self.hz} Hz for {self.ms} ms"


class Serve:
    """One side's serve in the replay: its seed, and from the serve's beep to
    the point tone the virtual time and the number of delays."""

    def __init__(self, side, seed, to_point_ms, delays):
        self.side, self.seed, self.to_point_ms, self.delays = side, seed, to_point_ms, delays


class Rules:
    """The game's numbers as its replay shows them, so that no test restates
    them: a frame's hold (frame_ms), the hit's and the point's tones
    (hit_tone, point_tone), a racket's lift (a key's step up or down) and
    sideways step (a frame's), how high the bottom racket and how low the top
    one may go (racket1_highest_y, racket2_lowest_y), where the ball waits
    for each side's serve (serve_spots, (x, y) by side) and a Serve for each
    side (serves)."""

    def __init__(self, **numbers):
        self.__dict__.update(numbers)

    @property
    def frame_s(self):
        return self.frame_ms / 1000


# Straight to the two-player game and the serve; after the point, a lift of
# the bottom racket, a sideways step, and both rackets as far as they go (a
# key each a frame, which the queue keeps up with).
AFTER_POINT_MS = 60000
RULES_HOLDS = 30
RULES_SCRIPT = (f'0 Space\n0 Enter\n0 "{NAME1}" Enter\n0 "{NAME2}" Enter\n0 "2"\n'
                f'1000 SERVE\n{AFTER_POINT_MS} "8"\n{AFTER_POINT_MS + 1000} "6"\n'
                f'{AFTER_POINT_MS + 2000} "5"\n' +
                "".join(f'{AFTER_POINT_MS + 3000 + 1000 * i} "8" "d"\n' for i in range(RULES_HOLDS))
                + f"{AFTER_POINT_MS + 4000 + 1000 * RULES_HOLDS} Esc\n"
                f"{AFTER_POINT_MS + 5000 + 1000 * RULES_HOLDS} Ctrl+Q\n")


def tones_in(trace, until_ms):
    """[(virtual time, Tone)] of each tone the trace sounds before until_ms."""
    return [(c["t"], Tone(c["hz"], next(o["t"] for o in trace[i:] if o["call"] == "toneOff")
                          - c["t"]))
            for i, c in enumerate(trace) if c["call"] == "tone" and c["t"] < until_ms]


def read_rules(replays):
    """Rules from a replay of RULES_SCRIPT served by each side with its pinned
    seed (replays: a harness.replay.Replays). Fails, naming the seed, where a
    pinned seed no longer makes its side serve."""
    serves, spots = {}, {}
    for side, seed in SERVE_SEEDS.items():
        trace = replays.trace(f"rules-{side}", RULES_SCRIPT.replace("SERVE", SERVE_KEY[side]),
                              seed)
        pinned = f"pinned seed {seed} (SERVE_SEEDS in tests/harness/tennis.py)"
        draws = [c for c in trace if c["call"] == "randomBelow"]
        if not draws or (draws[0]["n"], draws[0]["value"]) != (2, 0 if side == "top" else 1):
            raise Failure(f"{pinned} no longer makes the {side} player serve: the run's first "
                          f"draw is {draws[:1]}; pick one again with quorvalent-replay")
        tones = tones_in(trace, AFTER_POINT_MS)
        if len(tones) != 2:
            raise Failure(f"{pinned}: the {side} player's serve ({SERVE_KEY[side]}) sounded "
                          f"{tones} before the point, not the hit's beep and the point tone")
        (beep_ms, hit_tone), (point_ms, point_tone) = tones
        delays = [c for c in trace if c["call"] == "delayMs"]
        spots[side] = (delays[0]["state"]["ballX"], delays[0]["state"]["ballY"])
        serves[side] = Serve(side, seed, point_ms - beep_ms,
                             sum(1 for c in delays if beep_ms <= c["t"] < point_ms))

    def state_by(t_ms):
        """The state at the last delay begun by t_ms (in the last side's replay)."""
        return [c["state"] for c in delays if c["t"] <= t_ms][-1]

    last = delays[-1]["state"]
    return Rules(frame_ms=next(c["ms"] for c in delays if c["t"] >= draws[0]["t"]),
                 hit_tone=hit_tone, point_tone=point_tone,
                 lift=state_by(AFTER_POINT_MS)["racket1Y"] -
                 state_by(AFTER_POINT_MS + 999)["racket1Y"],
                 step=state_by(AFTER_POINT_MS + 1999)["racket1DX"],
                 racket1_highest_y=last["racket1Y"], racket2_lowest_y=last["racket2Y"],
                 serve_spots=spots, serves=serves)


# A side's replay of a two-player game: its pinned seed, the game's first
# frame, all its frames [(T, path)] and its folder.
ServeReplay = namedtuple("ServeReplay", "seed first frames out")


def serve_replays(replays, rules, name, script, first_frame_ms):
    """Replays script once for each side with the side's pinned seed, SERVE
    in it (if anywhere) as that side's hit key: {side: ServeReplay}. The
    two-player game's first frame, at first_frame_ms, must show that side's
    serve (by the serve spots of rules)."""
    found = {}
    for side, seed in SERVE_SEEDS.items():
        out, frames = replays.script(f"{name}-{side}", script.replace("SERVE", SERVE_KEY[side]),
                                     seed)
        first = frame_at(frames, first_frame_ms, "the two-player game's first frame")
        shown = serving_side(first, rules)
        if shown != side:
            raise Failure(f"pinned seed {seed} (SERVE_SEEDS): the two-player game's first frame "
                          f"at {first_frame_ms} ms in replay-{name}-{side} shows "
                          f"{shown or 'no'} serve, not the {side} player's")
        found[side] = ServeReplay(seed, first, frames, out)
    return found


def looks_like_menu(image):
    """The menu's green box with its light-blue outline."""
    return image.pixel(200, 200) == LIGHT_BLUE and image.pixel(300, 205) == GREEN


def serving_side(image, rules):
    """In a two-player game's first frame: "top" or "bottom", the side whose
    racket holds the ball at its serve spot (rules.serve_spots); None when
    the picture is no such frame."""
    if image.pixel(200, 100) != GREEN:
        return None
    top, bottom = (image.pixel(*rules.serve_spots[side]) == WHITE for side in ("top", "bottom"))
    if top == bottom:
        return None
    return "top" if top else "bottom"


def ball_in_flight(image, rules):
    """A returned ball on its way up from the bottom racket, straight above
    its serve spot: past the racket, not yet at the net."""
    x, y = rules.serve_spots["bottom"]
    middle = (rules.serve_spots["top"][1] + y) // 2
    return any(image.pixel(x, above) == WHITE for above in range(middle + 60, y - 10))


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
