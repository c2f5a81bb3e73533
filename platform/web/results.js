// Every run's tennis.dat, kept in the browser's storage: the game creates the
// file anew at each run (each page load), and the page keeps the earlier ones,
// listed by the time their run started. A run is one key holding its bytes as
// the game wrote them (CP866, CR LF), one character per byte; a run that logs
// no game keeps nothing. Linked in front of the program's own JavaScript.
var QuorvalentResults = (() => {
  'use strict';
  const kPrefix = 'quorvalent-tennis.run.';
  const $ = (id) => document.getElementById(id);
  const started = Date.now();
  const ownKey = kPrefix + started + '.' + Math.random().toString(36).slice(2, 8);
  let storage = null;
  let problem = '';

  try {
    storage = window.localStorage;
    storage.getItem(ownKey);
  } catch (e) {
    storage = null;  // storage turned off for this page
    problem = 'No storage here: runs are not kept.';
  }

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

  function twoDigits(n) {
    return String(n).padStart(2, '0');
  }

  // The start of a run in local time: "2026-12-20 15:51:48".
  function when(ms) {
    const d = new Date(ms);
    return d.getFullYear() + '-' + twoDigits(d.getMonth() + 1) + '-' + twoDigits(d.getDate()) +
           ' ' + twoDigits(d.getHours()) + ':' + twoDigits(d.getMinutes()) + ':' +
           twoDigits(d.getSeconds());
  }

  // The stored runs, oldest first: {key, start (ms), bytes}.
  function runs() {
    const found = [];
    if (storage === null) return found;
    try {
      for (let i = 0; i < storage.length; ++i) {
        const key = storage.key(i);
        if (key === null || !key.startsWith(kPrefix)) continue;
        const start = Number(key.slice(kPrefix.length).split('.')[0]);
        const text = storage.getItem(key);
        if (!Number.isFinite(start) || text === null) continue;
        found.push({key, start, bytes: textToBytes(text)});
      }
    } catch (e) {
      return found;
    }
    return found.sort((a, b) => a.start - b.start || (a.key < b.key ? -1 : 1));
  }

  function lines(bytes) {
    return new TextDecoder('ibm866').decode(bytes).split('\r\n').filter((line) => line !== '');
  }

  function download(bytes, name) {
    QuorvalentWeb.download(new Blob([bytes]), name);
  }

  function fileName(start) {
    return 'tennis-' + when(start).replace(' ', '-').replace(/:/g, '') + '.dat';
  }

  function showProblem() {
    const line = $('results-problem');
    line.textContent = problem;
    line.hidden = problem === '';
  }

  // The earlier runs beside the game, newest first, the latest one opened.
  function show() {
    const list = $('results-runs');
    if (list === null) return;
    const earlier = runs().filter((run) => run.key !== ownKey).reverse();
    list.replaceChildren();
    for (const run of earlier) {
      const item = document.createElement('li');
      const details = document.createElement('details');
      details.open = list.childElementCount === 0;
      const summary = document.createElement('summary');
      const runLines = lines(run.bytes);
      summary.textContent = when(run.start) + ', ' + runLines.length +
                            (runLines.length === 1 ? ' game' : ' games');
      const save = document.createElement('button');
      save.textContent = 'Download';
      save.title = fileName(run.start);
      save.addEventListener('click', (event) => {
        download(run.bytes, fileName(run.start));
        event.currentTarget.blur();
      });
      summary.appendChild(save);
      const ol = document.createElement('ol');
      for (const line of runLines) {
        const li = document.createElement('li');
        li.textContent = line;
        ol.appendChild(li);
      }
      details.append(summary, ol);
      item.appendChild(details);
      item.dataset.start = String(run.start);
      list.appendChild(item);
    }
    $('results-earlier').hidden = earlier.length === 0;
    showProblem();
  }

  // This run's tennis.dat, whenever it has grown. Never throws: a full
  // storage is said on the page and play goes on.
  function keep(bytes) {
    if (storage === null || bytes.length === 0) return;
    try {
      storage.setItem(ownKey, bytesToText(bytes));
      problem = '';
    } catch (e) {
      problem = 'Storage full: this run is not kept.';
    }
    showProblem();
  }

  // Every run's lines in one file, oldest first, as one long tennis.dat.
  function downloadAll() {
    const all = runs();
    const size = all.reduce((sum, run) => sum + run.bytes.length, 0);
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const run of all) {
      bytes.set(run.bytes, at);
      at += run.bytes.length;
    }
    download(bytes, 'tennis-all.dat');
  }

  function start() {
    const button = $('results-all');
    if (button === null) return;
    button.addEventListener('click', (event) => {
      downloadAll();
      event.currentTarget.blur();
    });
    // Runs in other tabs show up here as they log their games.
    window.addEventListener('storage', (event) => {
      if (event.key === null || event.key.startsWith(kPrefix)) show();
    });
    show();
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return {keep};
})();
