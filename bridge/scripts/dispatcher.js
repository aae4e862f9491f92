// The call dispatcher: with the "brownfield" pattern every call message goes
// straight to the transport; any other pattern is not served here.
(function () {
  'use strict';
  const internals = window.__ZARVO_INTERNALS__;
  const pattern = internals.__ZARVO_PATTERN__.pattern;
  Object.defineProperty(internals, 'ipc', {
    value: function (message) {
      if (pattern === 'brownfield') {
        internals.postMessage(message);
      } else {
        console.error('unsupported bridge pattern "' + pattern + '": the call was dropped');
      }
    },
  });
})();
