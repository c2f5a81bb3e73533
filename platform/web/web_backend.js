// The page's side of the browser backend (web_backend.cpp calls it): the
// canvas, the keyboard, Web Audio, the console text, tennis.dat and the
// buttons. Linked in front of the program's own JavaScript.
var QuorvalentWeb = (() => {
  'use strict';
  const kWidth = 640;
  const kHeight = 480;
  // A replay's log is its own, shown but never kept with the player's runs.
  const kLogPath = QuorvalentReplay.active ? '/replay-tennis.dat' : '/tennis.dat';
  const kRamp_s = 0.002;  // gain ramps, so that starting and stopping never click
  const kLevel = 0.25;
  const kSleepAfter_ms = 3000;

  const $ = (id) => document.getElementById(id);
  let runtimeReady = false;
  let finished = false;
  let context = null;
  let image = null;
  let firstPicture = false;
  let wakeProgram = null;
  let timer = 0;
  let logSize = -1;
  let screenshots = 0;
  let toneHz = 0;
  let audio = null;

  // --- the program's waits ---

  function wake() {
    if (wakeProgram === null) return;
    clearTimeout(timer);
    const resolve = wakeProgram;
    wakeProgram = null;
    resolve();
  }

  // Resolves after timeout_ms (never, when negative) or at the next input.
  function wait(timeoutMs) {
    refreshLog();
    return new Promise((resolve) => {
      wakeProgram = resolve;
      if (timeoutMs >= 0) timer = setTimeout(wake, Math.ceil(timeoutMs));
    });
  }

  // --- the screen ---

  function openScreen() {
    const canvas = $('screen-canvas');
    context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    document.body.classList.add('graphics');
    layout();
    return 1;
  }

  function closeScreen() {
    document.body.classList.remove('graphics');
  }

  // The program's picture, of which rows firstRow .. firstRow + rows - 1 changed.
  function present(pointer, firstRow, rows) {
    if (image === null || image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, kWidth * kHeight * 4),
                            kWidth, kHeight);
    }
    context.putImageData(image, 0, 0, 0, firstRow, kWidth, rows);
    if (!firstPicture) {
      firstPicture = true;
      performance.mark('quorvalent-first-picture');  // for the benchmark
    }
  }

  // The page's controls size the screen (page_controls.js).
  const layout = () => QuorvalentControls.layout();

  // Older iPads know only the prefixed calls; an iPhone has none for a page
  // (the help points to Add to Home Screen there).
  const canFullscreen = () => Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled);

  function toggleFullscreen() {
    const box = $('screen');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.webkitFullscreenElement) {
      document.webkitExitFullscreen();
    } else if (!box.requestFullscreen && box.webkitRequestFullscreen) {
      box.webkitRequestFullscreen();
    } else if (box.requestFullscreen) {
      box.requestFullscreen({navigationUI: 'hide'})
          .then(() => {
            // Where the browser allows it, keys such as Ctrl+W reach the game too.
            if (navigator.keyboard && navigator.keyboard.lock) {
              navigator.keyboard.lock().catch(() => {});
            }
          })
          .catch(() => {});
    }
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function saveScreenshot() {
    if (context === null) return;
    const name = 'quorvalent-' + String(++screenshots).padStart(4, '0') + '.png';
    $('screen-canvas').toBlob((blob) => download(blob, name), 'image/png');
  }

  // --- sound ---

  // The toolbar's Sound: the tones reach the speakers or not, kept for the
  // next visit.
  let soundOn = QuorvalentSettings.get('sound', ['on', 'off'], 'on') === 'on';

  function showSound() {
    $('button-sound').setAttribute('aria-pressed', String(soundOn));
    $('button-sound').textContent = soundOn ? 'Sound on' : 'Sound off';
    if (audio !== null) audio.master.gain.value = soundOn ? 1 : 0;
  }

  function toggleSound() {
    soundOn = !soundOn;
    QuorvalentSettings.set('sound', soundOn ? 'on' : 'off');
    showSound();
  }

  // Browsers let a page sound only after a gesture: the first key or click.
  function startAudio() {
    if (audio !== null || typeof AudioContext === 'undefined') return;
    // On an iPhone the tone plays with the ring/silent switch on silent too.
    if (navigator.audioSession) {
      try {
        navigator.audioSession.type = 'playback';
      } catch (e) {
        // an older form of the session: the system's default
      }
    }
    try {
      const ctx = new AudioContext();
      const gain = ctx.createGain();
      const master = ctx.createGain();
      master.gain.value = soundOn ? 1 : 0;
      gain.gain.value = 0;
      // The browser's square oscillator is band-limited: no aliasing at 5000 Hz.
      const oscillator = ctx.createOscillator();
      oscillator.type = 'square';
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 2048;
      oscillator.connect(gain);
      gain.connect(master);
      master.connect(ctx.destination);
      master.connect(analyser);
      oscillator.start();
      audio = {ctx, oscillator, gain, master, analyser, hz: 0, quietFrom: 0, sinceCtx: 0, sinceWall: 0,
               sleepTimer: 0};
      if (toneHz !== 0) {
        applyTone(toneHz);
      } else {
        ctx.suspend().catch(() => {});  // started by the gesture, asleep until a tone
      }
    } catch (e) {
      audio = null;  // no sound device: the game plays silently
    }
  }

  // A tone starts at once, or as soon as the audio wakes up; it then lasts as
  // long as the game holds it. Changes ramp out and in over 2 ms.
  function applyTone(hz) {
    if (audio === null || audio.hz === hz) return;
    const ctx = audio.ctx;
    const now = performance.now();
    clearTimeout(audio.sleepTimer);
    if (hz !== 0 && ctx.state === 'suspended') ctx.resume().catch(() => {});
    let t = Math.max(ctx.currentTime, audio.quietFrom);
    if (audio.hz !== 0) t = Math.max(t, audio.sinceCtx + (now - audio.sinceWall) / 1000);
    const g = audio.gain.gain;
    g.cancelScheduledValues(t);
    g.setValueAtTime(audio.hz !== 0 ? kLevel : 0, t);
    let from = t;
    if (audio.hz !== 0) {
      g.linearRampToValueAtTime(0, t + kRamp_s);
      from = t + kRamp_s;
    }
    if (hz !== 0) {
      audio.oscillator.frequency.setValueAtTime(hz, from);
      g.linearRampToValueAtTime(kLevel, from + kRamp_s);
    } else {
      audio.quietFrom = from;
      // Silent for a while: let the audio sleep, so that waiting costs no CPU.
      audio.sleepTimer = setTimeout(() => {
        if (audio.hz === 0) ctx.suspend().catch(() => {});
      }, kSleepAfter_ms);
    }
    audio.hz = hz;
    audio.sinceCtx = t;
    audio.sinceWall = now;
  }

  function setTone(hz) {
    toneHz = hz;
    applyTone(hz);
  }

  // --- the console and the results log ---

  function write(stream, text) {
    const line = document.createElement('span');
    if (stream === 2) {
      line.className = 'error';
      console.error(text);
    }
    line.textContent = text.replace(/\r/g, '');
    $('console-text').appendChild(line);
  }

  function logBytes() {
    try {
      return FS.readFile(kLogPath);
    } catch (e) {
      return new Uint8Array(0);
    }
  }

  // The log's lines as text beside the game, whenever the file has grown.
  function refreshLog() {
    let size = -1;
    try {
      size = FS.stat(kLogPath).size;
    } catch (e) {
      // not created yet
    }
    if (size === logSize) return;
    logSize = size;
    const bytes = logBytes();
    if (!QuorvalentReplay.active) QuorvalentResults.keep(bytes);
    const text = new TextDecoder('ibm866').decode(bytes);
    const list = $('log-lines');
    list.replaceChildren();
    for (const line of text.split('\r\n')) {
      if (line === '') continue;
      const item = document.createElement('li');
      item.textContent = line;
      list.appendChild(item);
    }
    $('log-empty').hidden = list.childElementCount > 0;
  }

  // Once the program has ended, only what needs no game stays usable.
  function endControls() {
    for (const control of document.querySelectorAll('[data-needs-game]')) control.disabled = true;
  }

  // keepScreen: the canvas holds the closing text screen, which stays.
  function finish(status, keepScreen) {
    finished = true;
    setTone(0);
    refreshLog();
    // A replay's last picture stays, its closing lines below it.
    if (!keepScreen && !QuorvalentReplay.active) closeScreen();
    $('exit-status').textContent = String(status);
    document.body.dataset.exitStatus = String(status);
    document.body.classList.add('finished');
    endControls();
    QuorvalentControls.runEnded();
    $('restart').focus();
  }

  // --- keys and buttons ---

  const kShift = 1;
  const kCtrl = 2;
  const kAlt = 4;
  const kAltGraph = 8;
  const kRepeat = 16;
  const kPreventDefault = 1;
  const kFullscreen = 2;
  const kScreenshot = 4;
  const kWake = 8;

  // Hands a key to the program: the table in C++ decides what it is.
  function keyDown(code, key, flags) {
    if (!runtimeReady || finished) return 0;
    startAudio();
    const text = Module._tennis_web_key_text();
    stringToUTF8(code, text, 32);
    stringToUTF8(key, text + 32, 32);
    const reply = Module._tennis_web_key_down(flags);
    if (reply & kFullscreen) toggleFullscreen();
    if (reply & kScreenshot) saveScreenshot();
    if (reply & kWake) wake();
    return reply;
  }

  function onKeyDown(event) {
    if (event.isComposing) return;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const flags = (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) |
                  (event.altKey ? kAlt : 0) | (altGraph ? kAltGraph : 0) |
                  (event.repeat ? kRepeat : 0);
    if (keyDown(event.code, event.key, flags) & kPreventDefault) event.preventDefault();
  }

  // A button stands for a key; afterwards the focus leaves it, so that
  // Enter and Space go on reaching the game.
  function button(id, action) {
    $(id).addEventListener('click', (event) => {
      startAudio();
      action();
      event.currentTarget.blur();
    });
  }

  function start() {
    window.addEventListener('keydown', onKeyDown, true);
    const fullscreenChange = () => {
      if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
        navigator.keyboard.unlock();
      }
      layout();
    };
    document.addEventListener('fullscreenchange', fullscreenChange);
    document.addEventListener('webkitfullscreenchange', fullscreenChange);
    button('button-fullscreen', toggleFullscreen);
    button('button-quit', () => keyDown('KeyQ', 'q', kCtrl));
    button('button-break', () => keyDown('Pause', 'Pause', kCtrl));
    button('button-screenshot', saveScreenshot);
    button('button-log', () => download(new Blob([logBytes()]), 'tennis.dat'));
    button('button-sound', toggleSound);
    showSound();
    if (!canFullscreen()) {
      $('button-fullscreen').hidden = true;
      $('no-fullscreen').hidden = false;
    }
    $('restart').addEventListener('click', () => location.reload());
    const speedChoice = $('speed');
    if (speed !== null) speedChoice.value = speed;
    speedChoice.addEventListener('change', () => {
      if (QuorvalentReplay.active) {
        QuorvalentReplay.setSpeed(speedChoice.value);
        speedChoice.blur();
        return;
      }
      QuorvalentSettings.set('speed', speedChoice.value);
      const url = new URL(location.href);
      url.searchParams.set('speed', speedChoice.value);
      location.assign(url);  // a new run at that pace
    });
    layout();
  }

  // The page's choice of pace, as the game's own option: ?speed=N, else the
  // one last chosen here.
  const speed = new URLSearchParams(location.search).get('speed') ||
      QuorvalentSettings.get('speed', ['1', '2', '3', '4'], null);
  if (speed !== null) Module['arguments'] = ['--speed', speed];

  Module['onRuntimeInitialized'] = () => {
    runtimeReady = true;
  };
  Module['onAbort'] = (what) => {
    // Before the program ran, its WebAssembly of this page's build was not to be had.
    if (!runtimeReady && typeof qtNotThisBuild === 'function') {
      finished = true;
      qtNotThisBuild('its WebAssembly did not load: ' + what);
      return;
    }
    finished = true;
    write(2, 'The game stopped: ' + what + '\n');
    closeScreen();
    endControls();
  };
  // Opened as a file, the page cannot load its WebAssembly: say so instead of
  // staying black.
  if (location.protocol === 'file:') {
    finished = true;
    write(2, 'Browsers load a page\'s WebAssembly only from a web server: run ' +
             'scripts/web --serve and open http://127.0.0.1:8000\n');
    endControls();
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return {
    openScreen, closeScreen, present, wait, setTone, write, finish, download, keyDown, wake,
    // A held control's repeat reached the game (the program repeats touch
    // controls and pads as the game looks for a key): for the page's tests.
    repeated: (ascii, scan) => {},
    running: () => runtimeReady && !finished,
    ended: () => finished,
    // For the page's tests: the sound as it leaves for the speakers.
    audioGraph: () => audio,
  };
})();
