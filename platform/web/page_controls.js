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
    {glyph: '1 Wall', label: 'One player against the wall (1)', key: '1'},
    {glyph: '2 Two players', label: 'Two players (2)', key: '2'},
    {glyph: '3 Training', label: 'Training with balls from above (3)', key: '3'},
    {glyph: 'Ctrl+Q Leave', label: 'Leave the game (Ctrl+Q)', key: 'Ctrl+Q'},
  ];


  // The controls' look, here beside the code that builds them. Touch: the
  // court and the controls take no gesture (no zoom, scroll or long press);
  // a swipe on the gaps between the controls scrolls the page to the
  // toolbar, the log and the help. Portrait: the court full width, the
  // controls below it (player 2's above it, turned). Landscape: the court as
  // tall as the room, the controls at its sides: alone, the moves under the
  // left thumb and up, down and hit under the right one; two players, player
  // 1's at the right and player 2's at the left, turned, so that with the
  // phone or tablet lying between two players facing each other, each finds
  // the same layout from their own end, their controls at their right hand.
  // Every dvh follows a vh for browsers without it.
  const kStyle = `
#screen-fit { flex: 1 1 auto; align-self: stretch; position: relative; display: flex;
  align-items: center; justify-content: center; min-width: 0; min-height: 0; }
#screen-canvas.smooth { image-rendering: auto; }
.tc-bar, .tc-group, #tc-go, #tc-page { display: none; }
#help table { border-collapse: collapse; font-size: .85em; margin: .3em 0; width: 100%; }
#help th, #help td { text-align: left; vertical-align: top; padding: .15em .4em;
  border-bottom: 1px solid #383838; overflow-wrap: anywhere; }
#help th { color: #a8a8a8; font-weight: normal; overflow-wrap: normal; }
/* In a narrow panel each row is a block: what it does, then its keys. */
@container (max-width: 34em) {
  #help table, #help tr, #help td { display: block; }
  #help tr:first-child { display: none; }
  #help tr { display: flex; flex-direction: column; padding: .3em 0;
  border-bottom: 1px solid #383838; }
  #help td { border: none; padding: 0 .2em; }
  #help td:empty { display: none; }
  #help td:nth-child(4) { order: -1; color: #e8e8e8; }
  #help td:nth-child(1)::before { content: "key: "; color: #a8a8a8; }
  #help td:nth-child(2)::before { content: "touch: "; color: #a8a8a8; }
  #help td:nth-child(3)::before { content: "gamepad: "; color: #a8a8a8; }
}
body.touch { display: block; height: auto; min-height: 100%; touch-action: manipulation; }
body.touch #scale-choice { display: none; }
body.touch #screen { height: auto; min-height: 0; flex-direction: column; align-items: stretch;
  touch-action: pan-y; user-select: none; -webkit-user-select: none;
  -webkit-touch-callout: none; }
body.touch #screen-fit { flex: none; height: 75vw; max-height: calc(100vh - 7em);
  max-height: calc(100dvh - 7em); touch-action: none; }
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
.tc-group.names { align-items: center; flex-wrap: wrap; }
.tc-group.names input { flex: 1 1 8em; min-width: 0; min-height: 44px; box-sizing: border-box;
  font: inherit; font-size: 16px; padding: .5em; }
.tc-group.names .tc { flex: none; max-width: none; }
.tc-group.menu { flex-wrap: wrap; }
.tc-group.menu .tc { flex-basis: 40%; max-width: none; }
.tc { flex: 1 1 0; min-width: 44px; max-width: 6em; min-height: 48px; height: 3.2em;
  height: clamp(3em, 8vh, 5em); height: clamp(3em, 8dvh, 5em); padding: 0 .3em;
  font-size: 1.1em;
  touch-action: none; user-select: none; -webkit-user-select: none;
  background: #3a3a3a; color: #f0f0f0; border: 1px solid #666; border-radius: .4em; }
.tc.down { background: #707070; }
.tc.hit { background: #2c5a2c; }
@media (orientation: landscape) {
  body.touch { --col: clamp(162px, 19vw, 240px); }
  body.touch #screen { display: grid; grid-template-columns: var(--col) minmax(0, 1fr) var(--col);
  grid-template-rows: minmax(0, 1fr) auto;
  height: min(100vh, calc((100vw - 2 * var(--col)) * 0.75));
  height: min(100dvh, calc((100vw - 2 * var(--col)) * 0.75)); }
  body.touch #screen-fit { grid-column: 2; grid-row: 1 / 3; height: auto; max-height: none; }
  body.touch #tc-top, body.touch #tc-bottom { flex-direction: column; justify-content: center;
  flex-wrap: nowrap; min-width: 0; }
  body.touch #tc-top { grid-column: 1; grid-row: 1 / 3; }
  body.touch #tc-bottom { grid-column: 3; grid-row: 1 / 3; }
  body.touch .tc-bar .tc-group { flex: none; flex-wrap: wrap; justify-content: center; }
  body.touch.graphics:not(.finished):not([data-screen=two]) #tc-bottom { display: contents; }
  body.touch:not([data-screen=two]) .tc-group { padding: .4em; align-self: center; }
  body.touch:not([data-screen=two]) .tc-group.racket.move { grid-column: 1; grid-row: 1 / 3; }
  body.touch:not([data-screen=two]) .tc-group.act,
  body.touch:not([data-screen=two]) .tc-group.menu,
  body.touch:not([data-screen=two]) .tc-group.names { grid-column: 3; grid-row: 1; }
  body.touch.graphics:not(.finished) #tc-page { display: block; grid-column: 3; grid-row: 2;
  flex: none; height: 3em; max-width: none;
  margin: .4em; font-size: 1em; }
  body.touch .tc-group.menu .tc { flex-basis: 100%; }
  /* At the top, clear of the system's keyboard. */
  body.touch:not([data-screen=two]) .tc-group.names { align-self: start; }
  body.touch .tc-group.names label { display: none; }
  body.touch .tc-group.names input { flex-basis: 5em; }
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
    if (id && !still && QuorvalentWeb.running()) Module._tennis_web_let_go(id);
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

  // The player's choice of scale: "whole" or "fit" (the toolbar's Scale).
  let scale = QuorvalentSettings.get('scale', ['whole', 'fit'], 'whole');

  // The screen takes the room first. Where 640x480 fits (and without touch
  // controls), at the scale "whole" it gets the largest whole number of device
  // pixels per game pixel, centred. Elsewhere it fills the room at 4:3: enlarged pixels stay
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
    if (!touchMode() && scale === 'whole' && w >= kWidth && h >= kHeight) {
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

  // Each row: the row of the program's key table (its keys, and the keys'
  // names that the pads' table looks up in the column given next; null for
  // none), the touch controls, the pads' column (null: the pads give
  // nothing; a list: the column and the names to look up), and what it does.
  const kHelp = {
    title: [['go-on', 'tap the screen', 'title', 'go on']],
    names: [['name-type', 'the name field: the system\'s keyboard',
             ['names', 'next letter', 'previous letter'],
             'typed into the name (7 kept); a pad changes the last letter (A … Z, 0 … 9)'],
            [null, '', ['names', 'next place'], 'a pad keeps that letter and starts the next'],
            ['name-delete', 'Backspace', ['names', 'Backspace'], 'delete the last character'],
            ['name-clear', '', null, 'delete the whole line'],
            ['name-end', 'Enter', ['names', 'Enter'], 'end the name (at once: an empty name)']],
    menu: [['menu-wall', '1', 'menu', 'one player against the wall'],
           ['menu-two', '2', 'menu', 'two players'],
           ['menu-training', '3', 'menu', 'training with balls from above'],
           ['menu-leave', 'Ctrl+Q', 'menu', 'leave the game']],
  };
  // The two things new players miss: a hit acts only when the ball is level
  // with the racket (the key waits for it), and a serve only with the
  // server's racket under the ball.
  const kGameHelp = (two, serves) => {
    const hits = (who) => `${who} racket hits when the ball is level with it (pressed early, ` +
        'it waits)' + (serves ? '; a serve needs the server\'s racket under the ball' : '');
    const rows = [['p1-move', '▶ / ◀ (held: repeats; let go: stops)', 'p1',
                   'bottom racket right / left'],
                  ['p1-stop', '■', 'p1', 'bottom racket stops'],
                  ['p1-step', '▲ / ▼ (held: repeats)', 'p1', 'bottom racket a step up / down'],
                  ['p1-hit', 'Hit', 'p1', hits('bottom')]];
    if (two) {
      rows.push(['p2-move', 'the top edge\'s, turned to player 2', 'p2',
                 'top racket right / left'],
                ['p2-stop', '■', 'p2', 'top racket stops'],
                ['p2-step', '', 'p2', 'top racket a step up / down'],
                ['p2-hit', 'Hit', 'p2', hits('top')]);
    }
    rows.push(['end-game', 'Esc', 'p1', 'end the game']);
    return rows;
  };

  // The pads' table, from the program: control -> {title, names, menu, p1, p2}.
  let padTable = null;
  // The keyboard's, from the program: row -> {keys, names}.
  let keyTable = null;

  function readPadTable() {
    if (padTable !== null || !QuorvalentWeb.running()) return;
    padTable = [];
    for (const line of UTF8ToString(Module._tennis_web_pad_table()).split('\n')) {
      if (line === '') continue;
      const [name, title, names, menu, p1, p2] = line.split('\t');
      padTable.push({name, title, names, menu, p1, p2});
    }
    keyTable = {};
    for (const line of UTF8ToString(Module._tennis_web_key_table()).split('\n')) {
      if (line === '') continue;
      const fields = line.split('\t');
      keyTable[fields[0]] = {keys: fields[3], names: fields[5] ? fields[5].split(' ') : []};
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
      const keys = keyTable === null || row[0] === null ? {keys: '', names: []}
          : keyTable[row[0]];
      // A column alone: the pads' names of the row's keys; a list: its own.
      const pad = row[2] === null ? null
          : Array.isArray(row[2]) ? row[2] : [row[2]].concat(keys.names);
      table.append(el('tr', {}, [keys.keys, row[1], padText(pad), row[3]]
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

  // --- the page around the game ---

  // The toolbar's Scale, kept for the next visit.
  function scaleChoice() {
    const choice = $('scale');
    if (!choice) return;
    choice.value = scale;
    choice.addEventListener('change', () => {
      scale = choice.value;
      QuorvalentSettings.set('scale', scale);
      choice.blur();
      layout();
    });
  }

  // Landscape leaves the toolbar below the court: one button beside the
  // controls scrolls to it.
  function pageButton() {
    const button = el('button', {id: 'tc-page', class: 'tc', type: 'button',
                                 'aria-label': 'Page menu: speed, sound, fullscreen, downloads',
                                 text: '☰ Menu'});
    button.addEventListener('click', () => {
      $('controls').scrollIntoView({behavior: 'smooth', block: 'start'});
      button.blur();
    });
    return button;
  }

  // The system's keyboard covers the lower part of the page, and some
  // browsers (Safari) leave the page as it is under it: the name field then
  // moves up into what is still seen.
  function keepNameInView() {
    const field = $('tc-name');
    if (!field) return;
    const row = field.parentElement;
    row.style.transform = '';
    const view = window.visualViewport;
    if (!view || document.activeElement !== field) return;
    const box = row.getBoundingClientRect();
    const top = view.offsetTop;
    const bottom = view.offsetTop + view.height;
    const shift = box.bottom > bottom ? box.bottom - bottom : box.top < top ? box.top - top : 0;
    if (shift !== 0) row.style.transform = `translateY(${-shift}px)`;
  }

  function watchKeyboard() {
    const field = $('tc-name');
    if (window.visualViewport) {
      visualViewport.addEventListener('resize', keepNameInView);
      visualViewport.addEventListener('scroll', keepNameInView);
    }
    field.addEventListener('focus', keepNameInView);
    field.addEventListener('blur', keepNameInView);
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
      if (QuorvalentWeb.running()) padReply(Module._tennis_web_pad_detach(slot));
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
      padReply(Module._tennis_web_pad_detach(slot));
    }
    let busy = false;
    for (const pad of pads) {
      let slot = padSlots.get(pad.index);
      if (slot === undefined) {
        slot = Module._tennis_web_pad_attach();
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
      padReply(Module._tennis_web_pad(slot, pressed, x, y));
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
                               group('menu', kMenu), nameField(), pageButton()]),
                           fit.nextSibling);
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
    scaleChoice();
    watchKeyboard();
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  // The run is over: no pad is read any more.
  return {setScreen, layout, runEnded: stopPads};
})();
