// The web engine layer's "ipc" global: a frozen object whose postMessage
// hands one text to the view's script-message handler "ipc".  The handler
// and its method are taken now, before any page script can replace them.
(function () {
  'use strict';
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage;
  const apply = Reflect.apply;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) {
        apply(post, handler, [message]);
      },
    }),
  });
})();
