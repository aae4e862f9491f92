// The page's call API: callbacks by id, "invoke", and "convertFileSrc".
(function () {
  'use strict';
  const internals = window.__ZARVO_INTERNALS__;
  const callbacks = new Map();

  function define(name, value) {
    Object.defineProperty(internals, name, { value: value });
  }

  // Ids are unsigned 32-bit numbers from the page's cryptographic source,
  // drawn a batch at a time (every call takes two).
  const idPool = new Uint32Array(64);
  let idPoolAt = idPool.length;
  function freshId() {
    let id;
    do {
      if (idPoolAt === idPool.length) {
        window.crypto.getRandomValues(idPool);
        idPoolAt = 0;
      }
      id = idPool[idPoolAt++];
    } while (callbacks.has(id));
    return id;
  }

  function transformCallback(callback, once) {
    const id = freshId();
    callbacks.set(id, function (value) {
      if (once) {
        callbacks.delete(id);
      }
      return callback && callback(value);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, value) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(value);
    } else {
      console.warn('[Zarvo] no callback is registered for id ' + id + '; the answer was dropped');
    }
  }

  // Calls made while the dispatcher is missing wait here, in call order.
  const waiting = [];
  let waitTimer = null;

  function dispatch(message) {
    if (typeof internals.ipc === 'function') {
      internals.ipc(message);
      return;
    }
    waiting.push(message);
    if (waitTimer === null) {
      waitTimer = window.setInterval(function () {
        if (typeof internals.ipc !== 'function') {
          return;
        }
        window.clearInterval(waitTimer);
        waitTimer = null;
        while (waiting.length > 0) {
          internals.ipc(waiting.shift());
        }
      }, 50);
    }
  }

  function invoke(cmd, payload, options) {
    if (payload === undefined) {
      payload = {};
    }
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (value) {
        resolve(value);
        unregisterCallback(error);
      }, true);
      const error = transformCallback(function (value) {
        reject(value);
        unregisterCallback(callback);
      }, true);
      dispatch({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
    });
  }

  function convertFileSrc(filePath, protocol) {
    if (protocol === undefined) {
      protocol = 'asset';
    }
    return protocol + '://localhost/' + encodeURIComponent(filePath);
  }

  define('callbacks', callbacks);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('invoke', invoke);
  define('convertFileSrc', convertFileSrc);
})();
