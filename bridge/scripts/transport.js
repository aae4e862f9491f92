// The call transport: a POST over the "ipc" scheme, and the script-message
// fallback once the scheme has failed.  The invoke key lives only in this
// closure.  Every built-in that sees it is taken now, at injection, and the
// objects that hold it have no prototype, so page scripts that later replace
// globals or add getters to Object.prototype never reach it.
(function () {
  'use strict';
  const invokeKey = __ZARVO_INVOKE_KEY_LITERAL__;
  const internals = window.__ZARVO_INTERNALS__;

  const apply = Reflect.apply;
  const fetchFn = window.fetch;
  const stringify = JSON.stringify;
  const ipcObject = window.ipc;
  const ipcPost = ipcObject.postMessage;
  const encodeComponent = encodeURIComponent;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const fromEntries = Object.fromEntries;
  const arrayFrom = Array.from;
  const NativeMap = Map;
  const NativeArrayBuffer = ArrayBuffer;
  const NativeUint8Array = Uint8Array;
  const toStringOf = Object.prototype.toString;
  const warn = console.warn;

  const ownHeaders = ['content-type', 'zarvo-callback', 'zarvo-error', 'zarvo-invoke-key'];
  const switchWarning = 'IPC custom protocol failed, Zarvo will now use the postMessage interface instead';

  let useFallback = false;

  function tagOf(value) {
    return apply(toStringOf, value, []);
  }

  // Objects made here (the fallback message and its options) are passed as
  // they are; the rules apply to the page's values inside them.
  let ownObjects = [];

  function replacer(key, value) {
    if (value === null || typeof value !== 'object') {
      return value;
    }
    for (let i = 0; i < ownObjects.length; i++) {
      if (ownObjects[i] === value) {
        return value;
      }
    }
    const tag = tagOf(value);
    if (tag === '[object Map]') {
      return fromEntries(value);
    }
    if (tag === '[object Uint8Array]' || tag === '[object ArrayBuffer]') {
      return arrayFrom(new NativeUint8Array(value));
    }
    if ('__ZARVO_TO_IPC_KEY__' in value) {
      return value.__ZARVO_TO_IPC_KEY__();
    }
    return value;
  }

  function toJson(value, own) {
    ownObjects = own;
    try {
      return apply(stringify, JSON, [value, replacer]);
    } finally {
      ownObjects = [];
    }
  }

  function isRawPayload(payload) {
    return payload instanceof NativeArrayBuffer || isView(payload) || isArray(payload);
  }

  function sendOverScheme(message) {
    let body;
    let contentType;
    if (isRawPayload(message.payload)) {
      body = message.payload;
      contentType = 'application/octet-stream';
    } else {
      body = toJson(message.payload, []);
      contentType = 'application/json';
    }
    const headers = { __proto__: null };
    const extra = message.options && message.options.headers;
    if (extra) {
      for (const name of Object.keys(extra)) {
        if (ownHeaders.indexOf(String(name).toLowerCase()) === -1) {
          headers[name] = extra[name];
        }
      }
    }
    const init = {
      __proto__: null,
      method: 'POST',
      body: body,
      headers: {
        __proto__: null,
        ...headers,
        'Content-Type': contentType,
        'Zarvo-Callback': String(message.callback),
        'Zarvo-Error': String(message.error),
        'Zarvo-Invoke-Key': invokeKey,
      },
    };
    const url = 'ipc://localhost/' + encodeComponent(message.cmd);
    // A failed fetch or an unreadable body switches the page to messages; a
    // callback that throws does not (it runs in the same step as its
    // success, not before a failure handler).  No promise is returned from
    // a handler: each would cost the answer two more turns of the queue.
    function failed(failure) {
      apply(warn, console, [switchWarning, failure]);
      useFallback = true;
      sendOverFallback(message);
    }
    apply(fetchFn, window, [url, init]).then(function (response) {
      let ok;
      let read;
      try {
        ok = response.headers.get('Zarvo-Response') === 'ok';
        const type = (response.headers.get('Content-Type') || '').split(',')[0];
        if (type === 'application/json') {
          read = response.json();
        } else if (type === 'text/plain') {
          read = response.text();
        } else {
          read = response.arrayBuffer();
        }
      } catch (failure) {
        failed(failure);
        return;
      }
      read.then(function (value) {
        internals.runCallback(ok ? message.callback : message.error, value);
      }, failed);
    }, failed);
  }

  function sendOverFallback(message) {
    const options = { __proto__: null };
    if (message.options) {
      for (const name of Object.keys(message.options)) {
        options[name] = message.options[name];
      }
    }
    options.customProtocolIpcBlocked = true;
    const wire = {
      __proto__: null,
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      payload: message.payload,
      options: options,
      __ZARVO_INVOKE_KEY__: invokeKey,
    };
    apply(ipcPost, ipcObject, [toJson(wire, [wire, options])]);
  }

  Object.defineProperty(internals, 'postMessage', {
    value: function (message) {
      if (useFallback) {
        sendOverFallback(message);
      } else {
        sendOverScheme(message);
      }
    },
  });
})();
