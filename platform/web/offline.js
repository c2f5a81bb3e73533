// The page's files as one build: game.wasm is fetched with the build that
// index.html names for game.js ("game.js?build=..."), so that no cache can
// hand this script another build's WebAssembly.
(() => {
  'use strict';
  const script = document.currentScript;
  const build = script && script.src ? new URL(script.src).search : '';
  Module['locateFile'] = (path, prefix) => prefix + path + build;
})();

// The page's service worker (sw.js) keeps a copy of the page for playing
// with no network. Browsers run one only for pages served over HTTPS or from
// this machine; elsewhere the page plays as before, from the network.
(() => {
  'use strict';
  if (location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy: ' + e));
  });
})();
