// The opener's page API, on "__ZARVO__" as "opener" when the framework's
// API object is present.  Folded into one line when embedded.
var __ZARVO_PLUGIN_OPENER__ = (function () {
  'use strict';
  if (!('__ZARVO__' in window)) {
    return undefined;
  }
  function invoke(cmd, args) {
    return window.__ZARVO_INTERNALS__.invoke(cmd, args);
  }
  const api = {
    async openPath(path, openWith) {
      return invoke('plugin:opener|open_path', { path: path, with: openWith });
    },
    async openUrl(url, openWith) {
      return invoke('plugin:opener|open_url', { url: url, with: openWith });
    },
    async revealItemInDir(path) {
      return invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(path) ? path : [path] });
    },
  };
  const host = window.__ZARVO__;
  if (Object(host) === host) {
    Object.defineProperty(host, 'opener', { value: api });
  }
  return api;
})();
