// The page's choices (pace, sound, scale), kept in the browser's storage so
// that the next visit starts with them. Storage that is turned off or full
// only means they are not kept. Linked first of the page's scripts.
var QuorvalentSettings = (() => {
  'use strict';
  const kPrefix = 'quorvalent-tennis.setting.';

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  // The stored value if it is one of allowed, else fallback.
  function get(name, allowed, fallback) {
    try {
      const value = storage().getItem(kPrefix + name);
      return allowed.includes(value) ? value : fallback;
    } catch (e) {
      return fallback;
    }
  }

  function set(name, value) {
    try {
      storage().setItem(kPrefix + name, value);
    } catch (e) {
      // not kept: the choice holds for this visit
    }
  }

  return {get, set};
})();
