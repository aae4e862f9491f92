// Marks a bridged page and makes the internals object the other bridge
// scripts fill in.
(function () {
  'use strict';
  Object.defineProperty(window, 'isZarvo', { value: true });
  if (!('__ZARVO_INTERNALS__' in window)) {
    Object.defineProperty(window, '__ZARVO_INTERNALS__', { value: { plugins: {} } });
  }
})();
