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
