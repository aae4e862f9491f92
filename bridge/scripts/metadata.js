// The labels of this page's window and web view.  The two placeholders are
// replaced by JSON string literals when the script is rendered for a view.
(function () {
  'use strict';
  Object.defineProperty(window.__ZARVO_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __ZARVO_WINDOW_LABEL__ },
      currentWebview: { label: __ZARVO_WEBVIEW_LABEL__ },
    },
  });
})();
