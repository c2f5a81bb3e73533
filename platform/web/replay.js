// Replays in the page: a key script from a link (#replay= and the script in
// base64url) or from a file opened or dropped here (kept for this tab,
// #replay-file), which the program plays as it went instead of a game. The
// program reads and checks the script itself; a replay's keys never mix
// with a game's. Linked in front of the program's own JavaScript.
var QuorvalentReplay = (() => {
  'use strict';
  const kLinkStart = '#replay=';
  const kFileHash = '#replay-file';
  const kFileKey = 'quorvalent-tennis.replay-file';
  const kMaxFileBytes = 1 << 20;  // the program's own cap
  const kNone = 0;
  const kLink = 1;
  const kFile = 2;
  const $ = (id) => document.getElementById(id);

  // The tab's storage holds one byte per character, as results.js keeps its runs.
  function bytesToText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return text;
  }

  function textToBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  let kind = kNone;
  let bytes = null;
  if (location.hash.startsWith(kLinkStart)) {
    kind = kLink;
    bytes = new TextEncoder().encode(location.hash.slice(kLinkStart.length));
  } else if (location.hash === kFileHash) {
    kind = kFile;
    try {
      const text = sessionStorage.getItem(kFileKey);
      if (text !== null) bytes = textToBytes(text);
    } catch (e) {
      // no storage: the program says the file is gone
    }
  }
  const active = kind !== kNone;

  function problem(text) {
    const line = $('replay-problem');
    line.textContent = text;
    line.hidden = text === '';
  }

  // A file becomes this tab's replay, and the page starts again to play it.
  function open(file) {
    if (file.size > kMaxFileBytes) {
      problem(file.name + ' is larger than 1024 kB, which no key script of a game needs.');
      return;
    }
    file.arrayBuffer().then((buffer) => {
      try {
        sessionStorage.setItem(kFileKey, bytesToText(new Uint8Array(buffer)));
      } catch (e) {
        problem('This browser keeps no file for the page here, so it cannot play ' + file.name +
                '.');
        return;
      }
      const url = new URL(location.href);
      url.hash = kFileHash;
      history.replaceState(null, '', url);
      location.reload();
    }, () => problem(file.name + ' cannot be read.'));
  }

  // The replay's own link: in the address bar, and on the clipboard where
  // the browser allows it.
  function showLink() {
    const link = typeof Module._tennis_web_replay_link === 'function'
        ? UTF8ToString(Module._tennis_web_replay_link()) : '';
    const note = $('replay-note');
    note.hidden = false;
    if (link === '') {
      note.textContent = 'This replay is too long for a link: send its file.';
      return;
    }
    const url = new URL(location.href);
    url.hash = 'replay=' + link;
    history.replaceState(null, '', url);
    note.textContent = 'The address is now this replay\'s link (' + url.href.length +
                       ' characters).';
    if (navigator.clipboard) navigator.clipboard.writeText(url.href).catch(() => {});
  }

  function leave() {
    const url = new URL(location.href);
    url.hash = '';
    location.assign(url.href.replace(/#$/, ''));
  }

  // The page's Speed: a replay changes pace as it goes, without starting again.
  function setSpeed(value) {
    if (typeof Module._tennis_web_replay_speed === 'function') {
      Module._tennis_web_replay_speed(Number(value));
    }
  }

  function start() {
    const chooser = $('replay-choose');
    chooser.addEventListener('change', () => {
      if (chooser.files.length > 0) open(chooser.files[0]);
      chooser.value = '';
    });
    $('button-replay').addEventListener('click', (event) => {
      chooser.click();
      event.currentTarget.blur();
    });
    const carriesFile = (event) =>
      event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    document.addEventListener('dragover', (event) => {
      if (!carriesFile(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
    document.addEventListener('drop', (event) => {
      if (!carriesFile(event)) return;
      event.preventDefault();
      if (event.dataTransfer.files.length > 0) open(event.dataTransfer.files[0]);
    });
    if (!active) return;
    document.body.classList.add('replay');
    $('replay-bar').hidden = false;
    $('button-leave-replay').addEventListener('click', leave);
    $('button-replay-link').addEventListener('click', (event) => {
      showLink();
      event.currentTarget.blur();
    });
    $('log-title').textContent = 'tennis.dat of the replay';
    $('exit').firstChild.textContent = 'The replay has ended (exit status ';
    $('restart').textContent = 'Watch again';
    // Faster than a game is played, too.
    const speed = $('speed');
    for (const n of ['8', '16']) {
      const option = document.createElement('option');
      option.textContent = n;
      speed.append(option);
    }
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return {
    kind: () => kind,
    size: () => (bytes === null ? -1 : bytes.length),
    read: (pointer) => HEAPU8.set(bytes, pointer),
    active,
    setSpeed,
  };
})();
