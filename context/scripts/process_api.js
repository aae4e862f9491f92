// The process plug-in's page API, on "__ZARVO__" as "process" when the
// framework's API object is present.  Folded into one line when embedded.
var __ZARVO_PLUGIN_PROCESS__ = (function () {
  'use strict';
  if (!('__ZARVO__' in window)) {
    return undefined;
  }
  function invoke(cmd, args) {
    return window.__ZARVO_INTERNALS__.invoke(cmd, args);
  }
  const api = {
    async exit(code) {
      return invoke('plugin:process|exit', { code: code === undefined ? 0 : code });
    },
    async relaunch() {
      return invoke('plugin:process|restart');
    },
  };
  const host = window.__ZARVO__;
  if (Object(host) === host) {
    Object.defineProperty(host, 'process', { value: api });
  }
  return api;
})();
