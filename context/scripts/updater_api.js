// The updater's page API, on "__ZARVO__" as "updater" when the framework's
// API object is present.  An offered update is held by resource id; its
// download reports progress through a page-side channel.  Folded into one
// line when embedded.
var __ZARVO_PLUGIN_UPDATER__ = (function () {
  'use strict';
  if (!('__ZARVO__' in window)) {
    return undefined;
  }
  const internals = window.__ZARVO_INTERNALS__;
  function invoke(cmd, args) {
    return internals.invoke(cmd, args);
  }

  function channelFor(handler) {
    const id = internals.transformCallback(function (raw) {
      if (raw && 'end' in raw) {
        internals.unregisterCallback(id);
      } else if (raw && typeof handler === 'function') {
        handler(raw.message);
      }
    });
    return {
      __ZARVO_TO_IPC_KEY__: function () {
        return '__CHANNEL__:' + id;
      },
    };
  }

  class Update {
    #rid;
    #downloadedRid = null;

    constructor(metadata) {
      this.#rid = metadata.rid;
      this.available = true;
      this.currentVersion = metadata.currentVersion;
      this.version = metadata.version;
      this.date = metadata.date;
      this.body = metadata.body;
      this.rawJson = metadata.rawJson;
    }

    get rid() {
      return this.#rid;
    }

    async download(onEvent, options) {
      const args = Object.assign({}, options, { onEvent: channelFor(onEvent), rid: this.rid });
      this.#downloadedRid = await invoke('plugin:updater|download', args);
    }

    async install() {
      if (this.#downloadedRid === null) {
        throw new Error('Update.install called before Update.download');
      }
      await invoke('plugin:updater|install', { updateRid: this.rid, bytesRid: this.#downloadedRid });
      this.#downloadedRid = null;
    }

    async downloadAndInstall(onEvent, options) {
      const args = Object.assign({}, options, { onEvent: channelFor(onEvent), rid: this.rid });
      await invoke('plugin:updater|download_and_install', args);
    }

    async close() {
      if (this.#downloadedRid !== null) {
        await invoke('plugin:resources|close', { rid: this.#downloadedRid });
        this.#downloadedRid = null;
      }
      await invoke('plugin:resources|close', { rid: this.rid });
    }
  }

  const api = {
    Update: Update,
    async check(options) {
      const metadata = await invoke('plugin:updater|check', Object.assign({}, options));
      return metadata ? new Update(metadata) : null;
    },
  };
  const host = window.__ZARVO__;
  if (Object(host) === host) {
    Object.defineProperty(host, 'updater', { value: api });
  }
  return api;
})();
