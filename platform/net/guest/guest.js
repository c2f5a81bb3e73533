// The guest's page: the host's screen and speaker, and keys back to it. The
// game runs only on the host; this page draws what it is sent.
'use strict';
(() => {
  const kVersion = 2;
  const kHello = 1, kKeyDown = 2, kKeyUp = 3, kPing = 4;
  const kWelcome = 0x81, kTiles = 0x82, kTone = 0x83, kScreen = 0x84, kClosing = 0x85,
        kPong = 0x86;
  const kPalette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500,
                    0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF,
                    0xFFFF55, 0xFFFFFF];
  const kPingEvery_ms = 2000;

  const canvas = document.getElementById('screen-canvas');
  const context = canvas.getContext('2d');
  const picture = context.createImageData(640, 480);
  const status = document.getElementById('status');
  const controls = document.getElementById('controls');
  const closingText = document.getElementById('closing');
  const pixels = new Uint32Array(picture.data.buffer);
  // Canvas bytes are R, G, B, A: little-endian words hold them backwards.
  const colours = kPalette.map((rgb) =>
    (0xFF000000 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16)) >>> 0);
  pixels.fill(colours[0]);
  context.putImageData(picture, 0, 0);

  // The token of the link, kept for this tab only and taken off the address.
  // A watcher's link seats it again and again; a player's once, and then
  // the reconnect token the host gave comes back.
  const fragment = new URLSearchParams(location.hash.slice(1));
  const offered = fragment.get('join') || fragment.get('watch');
  if (offered) {
    history.replaceState(null, '', location.pathname);
    sessionStorage.removeItem('reconnect');
    sessionStorage.removeItem('watch');
    if (fragment.has('watch')) sessionStorage.setItem('watch', offered);
  }
  // Through a relay, the host's room.
  if (fragment.get('room')) sessionStorage.setItem('room', fragment.get('room'));
  else if (offered) sessionStorage.removeItem('room');
  const room = sessionStorage.getItem('room');
  const watching = sessionStorage.getItem('watch') !== null;
  let token = offered || sessionStorage.getItem('watch') || sessionStorage.getItem('reconnect');
  let socket = null;
  let roundTrip = null;
  let closed = false;

  // Only a change is written: each write costs the page a layout and a paint.
  function say(text) {
    if (status.textContent !== text) status.textContent = text;
  }

  function hexBytes(hex) {
    if (!/^[0-9a-fA-F]{32}$/.test(hex || '')) return null;
    const bytes = new Uint8Array(16);
    for (let i = 0; i < 16; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }
  function bytesHex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
  }

  // --- the picture ---
  function drawTiles(view) {
    const count = view.getUint16(2, true);
    let at = 4;
    for (let t = 0; t < count; ++t) {
      const head = view.getUint16(at, true);
      at += 2;
      const index = head & 0x3FFF, form = head >> 14;
      const left = index % 40 * 16, top = Math.floor(index / 40) * 16;
      const tile = new Uint8Array(256);
      if (form === 0) {
        tile.fill(view.getUint8(at++));
      } else if (form === 1) {
        const runs = view.getUint8(at++);
        let filled = 0;
        for (let r = 0; r < runs; ++r) {
          const run = view.getUint8(at++);
          tile.fill(run & 15, filled, filled + (run >> 4) + 1);
          filled += (run >> 4) + 1;
        }
      } else {
        for (let i = 0; i < 128; ++i) {
          const two = view.getUint8(at++);
          tile[2 * i] = two >> 4;
          tile[2 * i + 1] = two & 15;
        }
      }
      for (let y = 0; y < 16; ++y) {
        for (let x = 0; x < 16; ++x) pixels[(top + y) * 640 + left + x] = colours[tile[y * 16 + x]];
      }
    }
    context.putImageData(picture, 0, 0);
  }

  // --- the speaker ---
  let audio = null, oscillator = null;
  function tone(freq) {
    // What was heard, for whoever looks at the page (the tests).
    document.body.dataset.tones = `${document.body.dataset.tones || ''}${freq} `;
    if (!audio) return;
    if (oscillator) { oscillator.stop(); oscillator = null; }
    if (freq === 0) return;
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = freq;
    const gain = audio.createGain();
    gain.gain.value = 0.1;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
  }
  function wakeAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // --- keys ---
  const kNamed = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
  const kScans = {ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
                  PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61,
                  F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68};
  // The PC's key for a key event, as [character, scan], or null.
  function pcKey(event) {
    if (event.altKey || event.metaKey) return null;
    if (event.key in kNamed) return [kNamed[event.key], 0];
    if (event.key in kScans) return [0, kScans[event.key]];
    if (event.ctrlKey) {
      // Ctrl+Q ends the host's run: a guest does not have it.
      const letter = /^Key([A-Z])$/.exec(event.code);
      if (!letter || letter[1] === 'Q') return null;
      return [letter[1].charCodeAt(0) - 64, 0];
    }
    if (event.key.length === 1 && event.key.charCodeAt(0) >= 32 && event.key.charCodeAt(0) < 127) {
      return [event.key.charCodeAt(0), 0];
    }
    return null;
  }
  // A held control sends no repeats: the host repeats it as its game reads.
  function keyDown(key, repeat, release, held) {
    if (watching) return;
    send(new Uint8Array([kVersion, kKeyDown, key[0], key[1],
                         (repeat ? 1 : 0) | (release ? 2 : 0) | (held ? 4 : 0),
                         release ? release[0] : 0, release ? release[1] : 0]));
  }
  function keyUp(key) { if (!watching) send(new Uint8Array([kVersion, kKeyUp, key[0], key[1]])); }

  document.addEventListener('keydown', (event) => {
    wakeAudio();
    const key = pcKey(event);
    if (!key) return;
    event.preventDefault();
    keyDown(key, event.repeat, null, false);
  });
  document.addEventListener('keyup', (event) => {
    const key = pcKey(event);
    if (key) keyUp(key);
  });

  // --- touch controls, fitted to the host's screen ---
  const ch = (c) => [c.charCodeAt(0), 0];
  const racket = (left, stop, right, up, down, hit) => [
    {label: '◀', key: ch(left), hold: true, stop: ch(stop)},
    {label: '■', key: ch(stop)},
    {label: '▶', key: ch(right), hold: true, stop: ch(stop)},
    {label: '▲', key: ch(up), hold: true},
    {label: '▼', key: ch(down), hold: true},
    {label: 'Hit', key: hit},
    {label: 'Esc', key: [27, 0]},
  ];
  // The guest is the top racket where there are two, the only one elsewhere.
  const kLayouts = [
    [{label: 'Go on', key: ch(' ')}],
    [],
    [{label: '1 Wall', key: ch('1')}, {label: '2 Two players', key: ch('2')},
     {label: '3 Training', key: ch('3')}],
    racket('4', '5', '6', '8', '2', [13, 0]),
    racket('s', 'q', 'f', 'e', 'd', [9, 0]),
    racket('4', '5', '6', '8', '2', [13, 0]),
  ];
  const holds = new Map();
  function release(id) {
    const hold = holds.get(id);
    if (!hold) return;
    holds.delete(id);
    keyUp(hold.control.key);
  }
  // A control goes down under id; the host holds it until it comes up.
  function hold(id, control) {
    wakeAudio();
    keyDown(control.key, false, control.stop || null, !!control.hold);
    holds.set(id, {control});
  }
  function showControls(kind) {
    for (const id of [...holds.keys()]) release(id);
    controls.replaceChildren();
    for (const control of watching ? [] : kLayouts[kind] || []) {
      const button = document.createElement('button');
      button.textContent = control.label;
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        hold(event.pointerId, control);
      });
      for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
        button.addEventListener(type, (event) => release(event.pointerId));
      }
      controls.append(button);
    }
  }
  window.addEventListener('blur', () => { for (const id of [...holds.keys()]) release(id); });

  // --- gamepads (the standard mapping), fitted to the screen as the touch
  // buttons are: the game's own pad table, less Back's Ctrl+Q ---
  const kPadButtons = {0: 'A', 1: 'B', 2: 'X', 3: 'Y', 9: 'Start', 12: 'up', 13: 'down',
                       14: 'left', 15: 'right'};
  function padKeys(kind) {
    const game = (left, stop, right, up, down, hit) => ({
      left: {key: ch(left), hold: true, stop: ch(stop)},
      right: {key: ch(right), hold: true, stop: ch(stop)},
      up: {key: ch(up), hold: true}, down: {key: ch(down), hold: true},
      A: {key: hit}, X: {key: hit}, B: {key: ch(stop)}, Y: {key: ch(stop)},
      Start: {key: [27, 0]}});
    if (kind === 0) {
      const on = {key: ch(' ')};
      return {A: on, B: on, X: on, Y: on, Start: on};
    }
    if (kind === 2) return {A: {key: ch('1')}, B: {key: ch('2')}, X: {key: ch('3')}};
    if (kind === 4) return game('s', 'q', 'f', 'e', 'd', [9, 0]);
    if (kind === 3 || kind === 5) return game('4', '5', '6', '8', '2', [13, 0]);
    return {};
  }
  let screenKind = 0;
  const padHeld = new Map();  // 'pad:control' -> the hold
  function pollPads() {
    const pads = navigator.getGamepads ?
        Array.from(navigator.getGamepads()).filter((pad) => pad && pad.connected) : [];
    const keys = padKeys(screenKind);
    const seen = new Set();
    for (const pad of pads) {
      const down = new Set();
      pad.buttons.forEach((b, i) => { if (b.pressed && kPadButtons[i]) down.add(kPadButtons[i]); });
      const [x = 0, y = 0] = pad.axes;
      if (x < -0.5) down.add('left');
      if (x > 0.5) down.add('right');
      if (y < -0.5) down.add('up');
      if (y > 0.5) down.add('down');
      for (const name of down) {
        const id = `pad${pad.index}:${name}`;
        seen.add(id);
        const control = keys[name];
        // A control held since before this screen gives nothing until let go.
        if (!control || padHeld.has(id)) continue;
        hold(id, control);
        padHeld.set(id, true);
      }
    }
    for (const id of [...padHeld.keys()]) {
      if (!seen.has(id)) {
        padHeld.delete(id);
        release(id);
      }
    }
    polling = pads.length > 0;
    if (polling) requestAnimationFrame(pollPads);
  }
  let polling = false;
  window.addEventListener('gamepadconnected', () => {
    if (!polling) requestAnimationFrame(pollPads);
    polling = true;
  });

  // --- the connection ---
  function showRoundTrip() {
    const doing = watching ? 'Watching' : 'Playing';
    say(roundTrip === null ? doing : `${doing} · round trip ${roundTrip} ms`);
  }
  function onMessage(event) {
    const view = new DataView(event.data);
    if (view.byteLength < 2 || view.getUint8(0) !== kVersion) return;
    switch (view.getUint8(1)) {
      case kWelcome:
        if (!watching) {
          token = bytesHex(new Uint8Array(event.data, 3, 16));
          sessionStorage.setItem('reconnect', token);
        }
        showRoundTrip();
        break;
      case kTiles: drawTiles(view); break;
      case kTone: tone(view.getUint16(6, true)); break;
      case kScreen:
        screenKind = view.getUint8(2);
        document.body.dataset.screen = String(screenKind);
        showControls(screenKind);
        break;
      case kClosing:
        closed = true;
        document.body.dataset.closed = '1';
        closingText.textContent = new TextDecoder().decode(new Uint8Array(event.data, 2));
        break;
      case kPong:
        roundTrip = Math.round(performance.now() - view.getUint32(2, true));
        showRoundTrip();
        break;
    }
  }
  function join() {
    const bytes = hexBytes(token);
    if (!bytes) { say('This link has no token to join with: ask for the link again.'); return; }
    const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
    const path = /^[0-9a-fA-F]{32}$/.test(room || '') ? `/room/${room}` : '/';
    socket = new WebSocket(`${scheme}://${location.host}${path}`);
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      const hello = new Uint8Array(18);
      hello.set([kVersion, kHello]);
      hello.set(bytes, 2);
      socket.send(hello);
    };
    socket.onmessage = onMessage;
    socket.onclose = (event) => {
      tone(0);
      socket = null;
      if (closed) say('The game has ended.');
      else say(event.reason ? `The host said: ${event.reason}` : 'The connection to the host is lost.');
    };
  }
  setInterval(() => {
    const ping = new DataView(new ArrayBuffer(6));
    ping.setUint8(0, kVersion);
    ping.setUint8(1, kPing);
    ping.setUint32(2, Math.floor(performance.now()) >>> 0, true);
    send(ping.buffer);
  }, kPingEvery_ms);
  canvas.addEventListener('pointerdown', wakeAudio);
  join();
})();
