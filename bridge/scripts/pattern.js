// Which bridge pattern this page runs; the placeholder is replaced by the
// pattern's name as a JSON string literal.
(function () {
  'use strict';
  Object.defineProperty(window.__ZARVO_INTERNALS__, '__ZARVO_PATTERN__', {
    value: Object.freeze({ pattern: __ZARVO_PATTERN_NAME__ }),
  });
})();
