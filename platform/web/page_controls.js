// The page's own controls (web_backend.cpp and web_backend.js call it): the
// screen's size, on-screen touch controls for the screen the game is in, the
// name field that brings up the system's keyboard, and the help beside the
// game. Every control is a key: it goes in through the same entry as the
// keyboard (QuorvalentWeb.keyDown), so the game sees the same bytes.
var QuorvalentControls = (() => {
  'use strict';
  const kWidth = 640;
  const kHeight = 480;
  // A held control has a hold of its own in the program (flags' bits 8 on),
  // which repeats it as the pads' directions: as the game looks for a key,
  // once it has read the one before, never during a frame's delay. So the
  // stop key sent on letting go always finds room and is read next.
  const kCtrl = 2;
  const kRepeat = 16;
  const kHoldShift = 8;

  // In the order of ScreenKind (platform/base/backend.h).
  const kScreens = ['title', 'names', 'menu', 'wall', 'two', 'training'];

  const $ = (id) => document.getElementById(id);
  const el = (tag, props = {}, children = []) => {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(props)) {
      if (name === 'class') node.className = value;
      else if (name === 'text') node.textContent = value;
      else node.setAttribute(name, value);
    }
    for (const child of children) node.append(child);
    return node;
  };

  // The keys the controls stand for, as the keyboard's keydown gives them.
  const kKeys = {
    'Space': ['Space', ' ', 0],
    '1': ['Digit1', '1', 0], '2': ['Digit2', '2', 0], '3': ['Digit3', '3', 0],
    '4': ['Digit4', '4', 0], '5': ['Digit5', '5', 0], '6': ['Digit6', '6', 0],
    '8': ['Digit8', '8', 0],
    'f': ['KeyF', 'f', 0], 's': ['KeyS', 's', 0], 'q': ['KeyQ', 'q', 0],
    'e': ['KeyE', 'e', 0], 'd': ['KeyD', 'd', 0],
    'Enter': ['Enter', 'Enter', 0], 'Tab': ['Tab', 'Tab', 0], 'Escape': ['Escape', 'Escape', 0],
    'Ctrl+Q': ['KeyQ', 'q', kCtrl],
  };

  function sendKey(name, repeat = false, hold = 0) {
    const [code, key, flags] = kKeys[name];
    QuorvalentWeb.keyDown(code, key, flags | (repeat ? kRepeat : 0) | hold << kHoldShift);
  }

  // One racket's controls. `stop` is sent when a held left or right is let
  // go. Player 2 sits across the table: the bar is turned towards them, so
  // their left is the screen's right and their "up" (away from them) is down.
  function racket(who, keys) {
    const mine = (glyph, what, key, extra = {}) =>
      Object.assign({glyph, label: `${who} racket ${what} (${key})`, key}, extra);
    return [
      mine('◀', keys.leftWord, keys.left, {hold: true, stop: keys.stop, cls: 'move'}),
      mine('■', 'stop', keys.stop, {cls: 'move'}),
      mine('▶', keys.rightWord, keys.right, {hold: true, stop: keys.stop, cls: 'move'}),
      mine('▲', keys.upWord, keys.up, {hold: true, cls: 'act'}),
      mine('▼', keys.downWord, keys.down, {hold: true, cls: 'act'}),
      mine('Hit', 'hit', keys.hit, {cls: 'act hit'}),
    ];
  }
  const kBottom = racket('Bottom', {left: '4', leftWord: 'left', stop: '5', right: '6',
                                    rightWord: 'right', up: '8', upWord: 'up', down: '2',
                                    downWord: 'down', hit: 'Enter'});
  const kTop = racket('Top', {left: 'f', leftWord: 'right', stop: 'q', right: 's',
                              rightWord: 'left', up: 'd', upWord: 'down', down: 'e',
                              downWord: 'up', hit: 'Tab'});
  // Each held control's hold in the program: 1, 2, …
  kBottom.concat(kTop).filter((control) => control.hold)
      .forEach((control, i) => { control.holdId = i + 1; });
  const kEscape = {glyph: 'Esc', label: 'End the game (Escape)', key: 'Escape', cls: 'act esc'};
  const kMenu = [
    {glyph: '1', label: 'One player against the wall (1)', key: '1'},
    {glyph: '2', label: 'Two players (2)', key: '2'},
    {glyph: '3', label: 'Training with balls from above (3)', key: '3'},
    {glyph: 'Ctrl+Q', label: 'Leave the game (Ctrl+Q)', key: 'Ctrl+Q'},
  ];


  // The controls' look, here beside the code that builds them.
  const kStyle = `
#screen-fit { flex: 1 1 auto; align-self: stretch; position: relative; display: flex;
              align-items: center; justify-content: center; min-width: 0; min-height: 0; }
#screen-canvas.smooth { image-rendering: auto; }
.tc-bar, .tc-group, #tc-go { display: none; }
#help table { border-collapse: collapse; font-size: .85em; margin: .3em 0; }
#help th, #help td { text-align: left; vertical-align: top; padding: .15em .4em;
                     border-bottom: 1px solid #383838; }
#help th { color: #a8a8a8; font-weight: normal; }
body.touch { display: block; touch-action: manipulation; }
body.touch #screen { height: calc(100dvh - 2.8em); min-height: 0; flex-direction: column;
                     touch-action: none; user-select: none; -webkit-user-select: none;
                     -webkit-touch-callout: none; }
body.touch #controls { flex-wrap: nowrap; overflow-x: auto; height: 2.8em; box-sizing: border-box;
                       padding: .3em .5em; align-items: center; }
body.touch #controls button { flex: none; font-size: .85em; }
body.touch #side { border-left: none; }
body.touch.graphics:not(.finished) .tc-bar { display: flex; flex: none; gap: .4em; padding: .4em;
                                             justify-content: space-between; flex-wrap: wrap; }
body.touch.graphics:not(.finished)[data-screen=title] #tc-go { display: flex; position: absolute;
                                       inset: 0;
                                       width: 100%; height: 100%; max-width: none;
                                       background: transparent; border: none; color: #b0b0b0;
                                       align-items: flex-end; justify-content: center;
                                       padding-bottom: .6em; }
body.touch #tc-top { transform: rotate(180deg); }
body.touch:not([data-screen=two]) #tc-top { display: none; }
body[data-screen=wall] .tc-group.racket, body[data-screen=two] .tc-group.racket,
body[data-screen=training] .tc-group.racket, body[data-screen=menu] .tc-group.menu,
body[data-screen=names] .tc-group.names { display: flex; gap: .4em; flex: 1 1 auto; }
.tc-group.act { justify-content: flex-end; }
.tc-group.names { align-items: center; }
.tc-group.names input { flex: 1 1 auto; min-width: 0; font: inherit; font-size: 16px;
                        padding: .5em; }
.tc { flex: 1 1 0; min-width: 2.6em; max-width: 6em; height: clamp(3em, 8dvh, 5em);
      font-size: 1.1em;
      touch-action: none; user-select: none; -webkit-user-select: none;
      background: #3a3a3a; color: #f0f0f0; border: 1px solid #666; border-radius: .4em; }
.tc-group.menu .tc { max-width: none; }
.tc.down { background: #707070; }
.tc.hit { background: #2c5a2c; }
@media (orientation: landscape) {
  body.touch:not([data-screen=two]) #screen { flex-direction: row; }
  body.touch:not([data-screen=two]) #tc-bottom { flex-direction: column; justify-content: center;
                                                 flex-wrap: nowrap; width: 13em; }
  body.touch:not([data-screen=two]) .tc-group { flex: none; flex-wrap: wrap; }
  body.touch:not([data-screen=two]) .tc-group.act { justify-content: flex-start; }
  body.touch:not([data-screen=two]) .tc-group.menu .tc { flex-basis: 40%; }
}
`;

  let screen = null;
  let forced = null;  // the player's choice of touch controls, or null to follow the device
  const held = new Map();  // pointer id -> {control}

  // --- holding a control ---

  function press(control, pointerId) {
    sendKey(control.key, false, control.holdId || 0);
    held.set(pointerId, {control});
  }

  function release(pointerId) {
    const hold = held.get(pointerId);
    if (!hold) return;
    held.delete(pointerId);
    const id = hold.control.holdId;
    // Still held by another finger: it goes on.
    const still = [...held.values()].some((other) => other.control.holdId === id);
    if (id && !still && QuorvalentWeb.running()) Module._qt_web_let_go(id);
    if (hold.control.stop) sendKey(hold.control.stop);
  }

  function releaseAll() {
    for (const id of [...held.keys()]) release(id);
  }

  function controlButton(control) {
    const button = el('button', {class: 'tc ' + (control.cls || ''), 'aria-label': control.label,
                                 title: control.label, type: 'button', text: control.glyph});
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // no focus, no emulated mouse, no selection
      if (held.has(event.pointerId)) release(event.pointerId);
      press(control, event.pointerId);
      button.classList.add('down');
    });
    const up = (event) => {
      if (!held.has(event.pointerId)) return;
      release(event.pointerId);
      if (![...held.values()].some((hold) => hold.control === control)) {
        button.classList.remove('down');
      }
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(type, up);
    }
    // A screen reader's or the keyboard's activation: a press and a release.
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) return;  // a pointer's click: handled above
      press(control, 'click');
      release('click');
    });
    return button;
  }

  function group(cls, controls) {
    return el('div', {class: 'tc-group ' + cls}, controls.map(controlButton));
  }

  // --- the name field ---

  // Characters typed into the field go to the game one by one, as typed
  // keys; what the system's keyboard changes later (a word it completes or
  // corrects) is sent as Backspaces and the new characters. Enter and
  // Backspace on an empty field arrive as keydowns, as from a keyboard.
  let sent = [];

  function resetField() {
    $('tc-name').value = '';
    sent = [];
  }

  function onFieldInput() {
    const now = Array.from($('tc-name').value);
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) ++same;
    for (let i = sent.length; i > same; --i) QuorvalentWeb.keyDown('', 'Backspace', 0);
    for (const character of now.slice(same)) QuorvalentWeb.keyDown('', character, 0);
    sent = now;
  }

  function nameField() {
    const field = el('input', {id: 'tc-name', type: 'text', autocomplete: 'off',
                               autocapitalize: 'off', autocorrect: 'off', spellcheck: 'false',
                               enterkeyhint: 'done', 'aria-label': 'Player name (up to 7 characters, Enter ends it)'});
    field.addEventListener('input', onFieldInput);
    // A keydown reached the game already (web_backend.js); the field follows it.
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        resetField();
      } else if (event.key === 'Backspace' && event.defaultPrevented) {
        sent = Array.from(field.value).slice(0, -1);
        field.value = sent.join('');
      }
    });
    const enter = el('button', {class: 'tc', type: 'button', 'aria-label': 'End the name (Enter)',
                                text: 'Enter'});
    enter.addEventListener('pointerdown', (event) => event.preventDefault());
    enter.addEventListener('click', () => {
      sendKey('Enter');
      resetField();
      field.focus();
    });
    return el('div', {class: 'tc-group names'},
              [el('label', {for: 'tc-name', text: 'Name'}), field, enter]);
  }

  // --- the screen ---

  function setScreen(kind) {
    releaseAll();
    screen = kScreens[kind] || null;
    document.body.dataset.screen = screen || '';
    resetField();
    if (screen === 'names' && touchMode()) {
      $('tc-name').focus({preventScroll: true});
    } else if (document.activeElement === $('tc-name')) {
      $('tc-name').blur();
    }
    showHelp();
    layout();
  }

  function touchMode() {
    if (forced !== null) return forced;
    return matchMedia('(pointer: coarse)').matches || innerWidth < kWidth;
  }

  function updateTouchMode() {
    const on = touchMode();
    if (document.body.classList.contains('touch') === on) return;
    document.body.classList.toggle('touch', on);
    $('button-touch').setAttribute('aria-pressed', String(on));
    releaseAll();
  }

  // The screen takes the room first. Where 640x480 fits (and without touch
  // controls), it gets the largest whole number of device pixels per game
  // pixel, centred. Elsewhere it fills the room at 4:3: enlarged pixels stay
  // sharp (nearest neighbour: at a fractional scale some are a device pixel
  // wider, which at a phone's density no one sees); a picture made smaller
  // is filtered smoothly, since dropping whole rows and columns tears the
  // 8x8 letters apart, while averaging keeps each stroke as a grey line.
  function layout() {
    updateTouchMode();
    const box = $('screen-fit');
    const canvas = $('screen-canvas');
    if (!box || !canvas) return;
    const ratio = window.devicePixelRatio || 1;
    const w = box.clientWidth;
    const h = box.clientHeight;
    let cssW;
    let smooth = false;
    if (!touchMode() && w >= kWidth && h >= kHeight) {
      cssW = kWidth * Math.floor(Math.min(w * ratio / kWidth, h * ratio / kHeight)) / ratio;
      if (cssW * ratio < kWidth) {  // zoomed out below one device pixel
        cssW = Math.min(w, h * kWidth / kHeight);
        smooth = true;
      }
    } else {
      cssW = Math.max(1, Math.min(w, h * kWidth / kHeight));
      smooth = cssW * ratio < kWidth;
    }
    canvas.style.width = cssW + 'px';
    canvas.style.height = (cssW * kHeight / kWidth) + 'px';
    canvas.classList.toggle('smooth', smooth);
  }

  // --- help ---

  // Each row: the keyboard's keys, the touch controls, the pad's keys (the
  // table's column and the keys, whose controls the pads' table names), and
  // what it does.
  const kHelp = {
    title: [['any key', 'tap the screen', ['title', ' '], 'go on']],
    names: [['letters (Cyrillic too), digits, signs', 'the name field: the system\'s keyboard',
             ['names', 'next letter', 'previous letter'],
             'typed into the name (7 kept); a pad changes the last letter (A … Z, 0 … 9)'],
            ['', '', ['names', 'next place'], 'a pad keeps that letter and starts the next'],
            ['Backspace or Ctrl+S', 'Backspace', ['names', 'Backspace'],
             'delete the last character'],
            ['Escape or Ctrl+A', '', null, 'delete the whole line'],
            ['Enter', 'Enter', ['names', 'Enter'], 'end the name (at once: an empty name)']],
    menu: [['1', '1', ['menu', '1'], 'one player against the wall'],
           ['2', '2', ['menu', '2'], 'two players'],
           ['3', '3', ['menu', '3'], 'training with balls from above'],
           ['Ctrl+Q', 'Ctrl+Q', ['menu', 'Ctrl+Q'], 'leave the game']],
  };
  // The two things new players miss: a hit acts only when the ball is level
  // with the racket (the key waits for it), and a serve only with the
  // server's racket under the ball.
  const kGameHelp = (two, serves) => {
    const hits = (who) => `${who} racket hits when the ball is level with it (pressed early, ` +
        'it waits)' + (serves ? '; a serve needs the server\'s racket under the ball' : '');
    const rows = [['6 / 4', '▶ / ◀ (held: repeats; let go: stops)', ['p1', '6', '4'],
                   'bottom racket right / left'],
                  ['5 or Backspace', '■', ['p1', '5'], 'bottom racket stops'],
                  ['8 / 2', '▲ / ▼ (held: repeats)', ['p1', '8', '2'],
                   'bottom racket a step up / down'],
                  ['Enter', 'Hit', ['p1', 'Enter'], hits('bottom')]];
    if (two) {
      rows.push(['f / s', 'the top edge\'s, turned to player 2', ['p2', 'f', 's'],
                 'top racket right / left'],
                ['q', '■', ['p2', 'q'], 'top racket stops'],
                ['e / d', '', ['p2', 'e', 'd'], 'top racket a step up / down'],
                ['Tab', 'Hit', ['p2', 'Tab'], hits('top')]);
    }
    rows.push(['Escape', 'Esc', ['p1', 'Escape'], 'end the game']);
    return rows;
  };

  // The pads' table, from the program: control -> {title, names, menu, p1, p2}.
  let padTable = null;

  function readPadTable() {
    if (padTable !== null || !QuorvalentWeb.running()) return;
    padTable = [];
    for (const line of UTF8ToString(Module._qt_web_pad_table()).split('\n')) {
      if (line === '') continue;
      const [name, title, names, menu, p1, p2] = line.split('\t');
      padTable.push({name, title, names, menu, p1, p2});
    }
  }

  // The pad controls that give these keys, as "A", "right / left".
  function padText(spec) {
    if (!spec || padTable === null) return '';
    const column = spec[0];
    const keys = spec.slice(1);
    const names = keys.map((key) => padTable.filter((row) => row[column] === key)
        .map((row) => row.name).join(' or '));
    if (column === 'title') return 'any button';
    const text = names.join(' / ');
    return text === '' || names.every((n) => n === '') ? '' :
        (column === 'p2' ? 'pad 2: ' : '') + text;
  }

  function showHelp() {
    const section = $('help');
    if (!section) return;
    readPadTable();
    const rows = screen === 'wall' || screen === 'training' ? kGameHelp(false, screen === 'wall')
        : screen === 'two' ? kGameHelp(true, true) : kHelp[screen] || [];
    const table = el('table', {}, [el('tr', {}, ['key', 'touch', 'gamepad', 'what it does']
                                                  .map((t) => el('th', {text: t})))]);
    // (Debian's Emscripten minifies no destructuring in a for-of.)
    for (const row of rows) {
      table.append(el('tr', {}, [row[0], row[1], padText(row[2]), row[3]]
                                    .map((t) => el('td', {text: t}))));
    }
    const heading = screen === 'two' ? 'Keys here (pad 1 plays the bottom racket, pad 2 the top)'
        : 'Keys here';
    section.replaceChildren(el('h2', {text: heading}), table);
    if (!padsOn) {
      section.append(el('p', {text: 'Gamepads: press "Gamepad" above (the page then looks ' +
                                    'for them), then a button on the pad.'}));
    }
  }

  // --- gamepads ---

  // Listening for pads, or asking for them, starts a polling thread in the
  // browser itself (Chromium's wakes about 240 times a second) that costs
  // more than the whole waiting game. So the page does neither until the
  // player turns the pads on ("Gamepad", remembered for the next visit), and
  // then only while it is visible and focused: it listens for a pad while
  // none is there, and reads the pads while one is.
  const kPadsKept = 'quorvalent-gamepads';
  // The standard mapping's buttons, in the order of PadControl
  // (platform/base/gamepad.h): left, right, up, down, A, B, X, Y, Back, Start.
  const kPadButtons = [14, 15, 12, 13, 0, 1, 2, 3, 8, 9];
  const kPadSlow_ms = 32;  // shorter than a quick press
  const padSlots = new Map();  // Gamepad.index -> the program's slot
  let padsOn = false;
  let padsListening = false;
  let padTimer = 0;
  let padFrame = 0;

  function padReply(reply) {
    if (reply & 8) QuorvalentWeb.wake();
  }

  function padsWanted() {
    return padsOn && document.visibilityState === 'visible' && document.hasFocus() &&
        !QuorvalentWeb.ended();
  }

  function listenForPads(on) {
    if (on === padsListening) return;
    padsListening = on;
    if (on) {
      window.addEventListener('gamepadconnected', padPlugged);
    } else {
      window.removeEventListener('gamepadconnected', padPlugged);
    }
  }

  // What the pads hold is let go (their stop keys); they come back, in the
  // same slots, at the next read.
  function letGoPads() {
    for (const slot of padSlots.values()) {
      if (QuorvalentWeb.running()) padReply(Module._qt_web_pad_detach(slot));
    }
    padSlots.clear();
  }

  function stopPads() {
    clearTimeout(padTimer);
    cancelAnimationFrame(padFrame);
    padTimer = padFrame = 0;
    listenForPads(false);
    letGoPads();
  }

  // While a pad is there: at every animation frame while something is held
  // (a held direction repeats), else every 32 ms.
  function pollPads() {
    padTimer = padFrame = 0;
    if (!padsWanted()) {
      stopPads();
      return;
    }
    const pads = navigator.getGamepads ?
        Array.from(navigator.getGamepads()).filter((pad) => pad && pad.connected) : [];
    if (pads.length === 0 && padSlots.size === 0) {
      listenForPads(true);
      return;
    }
    listenForPads(false);
    if (!QuorvalentWeb.running()) {
      padTimer = setTimeout(pollPads, kPadSlow_ms);
      return;
    }
    readPadTable();
    for (const index of Array.from(padSlots.keys())) {
      if (pads.some((pad) => pad.index === index)) continue;
      const slot = padSlots.get(index);
      padSlots.delete(index);
      padReply(Module._qt_web_pad_detach(slot));
    }
    let busy = false;
    for (const pad of pads) {
      let slot = padSlots.get(pad.index);
      if (slot === undefined) {
        slot = Module._qt_web_pad_attach();
        if (slot < 0) continue;
        padSlots.set(pad.index, slot);
      }
      let pressed = 0;
      kPadButtons.forEach((button, bit) => {
        if (pad.buttons[button] && pad.buttons[button].pressed) pressed |= 1 << bit;
      });
      const x = pad.axes[0] || 0;
      const y = pad.axes[1] || 0;
      busy = busy || pressed !== 0 || Math.abs(x) > 0.3 || Math.abs(y) > 0.3;
      padReply(Module._qt_web_pad(slot, pressed, x, y));
    }
    if (padSlots.size === 0 && pads.length === 0) {
      listenForPads(true);
      return;
    }
    if (busy) {
      padFrame = requestAnimationFrame(pollPads);
    } else {
      padTimer = setTimeout(pollPads, kPadSlow_ms);
    }
  }

  function padPlugged() {
    if (padTimer === 0 && padFrame === 0) pollPads();
  }

  function updatePads() {
    if (!padsWanted()) {
      stopPads();
    } else if (padTimer === 0 && padFrame === 0) {
      pollPads();
    }
  }

  function setPadsOn(on) {
    padsOn = on;
    $('button-pads').setAttribute('aria-pressed', String(on));
    showHelp();
    try {
      if (on) localStorage.setItem(kPadsKept, '1');
      else localStorage.removeItem(kPadsKept);
    } catch (e) {
      // no storage: on for this visit only
    }
    updatePads();
  }

  function padsKept() {
    try {
      return localStorage.getItem(kPadsKept) === '1';
    } catch (e) {
      return false;
    }
  }

  // --- building the page ---

  function start() {
    document.head.append(el('style', {text: kStyle}));
    const screenBox = $('screen');
    const canvas = $('screen-canvas');
    const fit = el('div', {id: 'screen-fit'});
    screenBox.insertBefore(fit, canvas);
    fit.append(canvas);
    const go = el('button', {id: 'tc-go', class: 'tc', type: 'button',
                             'aria-label': 'Go on (Space)', text: 'Tap to go on'});
    go.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      sendKey('Space');
    });
    go.addEventListener('click', (event) => {
      if (event.detail === 0) sendKey('Space');
    });
    fit.append(go);
    screenBox.insertBefore(el('div', {id: 'tc-top', class: 'tc-bar'},
                              [group('racket move', kTop.slice(0, 3)),
                               group('racket act', kTop.slice(3))]), fit);
    screenBox.insertBefore(el('div', {id: 'tc-bottom', class: 'tc-bar'},
                              [group('racket move', kBottom.slice(0, 3)),
                               group('racket act', kBottom.slice(3).concat([kEscape])),
                               group('menu', kMenu), nameField()]), fit.nextSibling);
    // No long-press menu, no text selection on the game.
    screenBox.addEventListener('contextmenu', (event) => event.preventDefault());
    screenBox.addEventListener('selectstart', (event) => event.preventDefault());

    const toggle = el('button', {id: 'button-touch', type: 'button', 'aria-pressed': 'false',
                                 title: 'On-screen controls on or off', text: 'Touch controls'});
    toggle.addEventListener('click', () => {
      forced = !touchMode();
      toggle.blur();
      layout();
    });
    $('controls').append(toggle);
    // A choice kept for the next visit, like the touch controls': usable
    // after the run too.
    const pads = el('button', {id: 'button-pads', type: 'button', 'aria-pressed': 'false',
                               title: 'Read gamepads (press one of its buttons after this)',
                               text: 'Gamepad'});
    pads.addEventListener('click', () => {
      setPadsOn(!padsOn);
      pads.blur();
    });
    $('controls').append(pads);
    new ResizeObserver(layout).observe(fit);
    window.addEventListener('resize', layout);
    document.addEventListener('visibilitychange', () => {
      releaseAll();
      updatePads();
    });
    window.addEventListener('blur', () => {
      releaseAll();
      updatePads();
    });
    window.addEventListener('focus', updatePads);
    if (padsKept()) setPadsOn(true);
    updateTouchMode();
    showHelp();
    layout();
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  // The run is over: no pad is read any more.
  return {setScreen, layout, runEnded: stopPads};
})();
