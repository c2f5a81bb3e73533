"""What a player does in the game's window, as steps the window tests share:
a wall game's serve returned, a two-player game served to its point, and the
tones heard checked against the game's own (tennis.Rules)."""

from .core import Failure, log, wait_for
from .images import GREEN, diff_pixels
from .tennis import NAME1, NAME2, SERVE_KEY, ball_in_flight, serving_side
from .x11 import enter_names

# The keys xdotool sends for the serving side's hit.
HIT_KEYSYM = {"Tab": "Tab", "Enter": "Return"}


def start_wall_game(game):
    game.key("1")
    wait_for(lambda: game.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")


def return_serve(game, rules):
    """In a wall game: Enter, and the ball on its way up from the racket."""
    game.key("Return")
    wait_for(lambda: ball_in_flight(game.screenshot(), rules), 6 * rules.frame_s + 20,
             "the returned ball on its way up")
    log("the ball was returned")


def serve_to_point(game, audio, rules, first_frames=None, work=None):
    """Starts a two-player game, serves with the side the draw chose, and waits
    until the point tone has sounded. With first_frames ({side: picture}) the
    first frame is compared pixel for pixel, the difference left in work.
    Returns the log line and the winner's name."""
    game.key("2")

    def serve_side():
        shot = game.screenshot()
        if first_frames:
            return next((s for s, f in first_frames.items() if f.rgb == shot.rgb), None)
        return serving_side(shot, rules)

    try:
        side = wait_for(serve_side, 20, "the two-player court with the ball at a serve position",
                        interval_s=0.01)
    except Failure:
        if first_frames:  # say how it differs from the nearer of the two
            shot = game.screenshot()
            expected = min(first_frames.values(), key=lambda f: len(diff_pixels(shot, f)))
            game.wait_screen(expected, "two-player game first frame", 0, work)
        raise
    log(f"two-player game: the {side} player serves" +
        (", first frame pixel for pixel" if first_frames else ""))
    # The menu's "2" moved the bottom racket in the first frame; this key is read
    # in a later one.
    tones_before = len(audio.update())
    game.key(HIT_KEYSYM[SERVE_KEY[side]])

    def point_tone():
        tones = audio.update()[tones_before:]
        return any(t.freq_hz > rules.point_tone.hz * 0.8 for t in tones)

    wait_for(point_tone, rules.serves[side].to_point_ms / 1000 + 30, "the point tone",
             interval_s=0.25)
    log("point tone heard")
    # Bottom serve flies up past player 2: player 1's point, and the reverse.
    if side == "bottom":
        return f"Выиграл {NAME1} со счётом 0 | 1", NAME1
    return f"Выиграл {NAME2} со счётом 1 | 0", NAME2


def two_player_game_to_menu(game, audio, rules):
    """Both names, a two-player game to its first point and Escape: back at the
    menu with one finished game; returns its line of tennis.dat and its winner."""
    enter_names(game)
    game.wait_menu()
    line, winner = serve_to_point(game, audio, rules)
    game.key("Escape")
    game.wait_menu()
    return line, winner


def check_tone(case, tone, expected, tolerance_ms, what, speed=1):
    """A tone the speaker played (sound.Tone) against the game's (tennis.Tone)
    at the given pace: its frequency within 3 %, its length within
    tolerance_ms."""
    freq_hz, duration_ms = expected.hz, expected.ms // speed
    case.check(abs(tone.freq_hz - freq_hz) <= freq_hz * 0.03,
               f"{what}: {tone.freq_hz:.1f} Hz, expected {freq_hz} Hz")
    # Fails when even the shortest or the longest it can have been (the
    # measure is as fine as the moments the speaker's buffers were seen
    # written: a few milliseconds, more on a loaded machine) is out of bounds.
    # Late, too, by as long as the game waited for a core meanwhile: a
    # loaded machine's, not the game's.
    shortest, longest = (s * 1000 for s in tone.duration_range_s)
    kept_off_ms = tone.kept_off_s * 1000
    case.check(longest >= duration_ms - tolerance_ms and
               shortest <= duration_ms + tolerance_ms + kept_off_ms,
               f"{what}: lasted {tone.duration_s * 1000:.0f} ms ({shortest:.0f} to "
               f"{longest:.0f}), expected {duration_ms} ms; the game waited "
               f"{kept_off_ms:.0f} ms for a core meanwhile")
