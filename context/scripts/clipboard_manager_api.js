// The clipboard manager's page API, on "__ZARVO__" as "clipboardManager"
// when the framework's API object is present.  Images travel by resource id.
// Folded into one line when embedded: no trailing line comments.
var __ZARVO_PLUGIN_CLIPBOARD_MANAGER__ = (function () {
  'use strict';
  if (!('__ZARVO__' in window)) {
    return undefined;
  }
  function invoke(cmd, args) {
    return window.__ZARVO_INTERNALS__.invoke(cmd, args);
  }

  class Image {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    static async new(rgba, width, height) {
      return new Image(await invoke('plugin:image|new', { rgba: imageValue(rgba), width: width, height: height }));
    }

    static async fromBytes(bytes) {
      return new Image(await invoke('plugin:image|from_bytes', { bytes: imageValue(bytes) }));
    }

    static async fromPath(path) {
      return new Image(await invoke('plugin:image|from_path', { path: path }));
    }

    async rgba() {
      return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid }));
    }

    async size() {
      return invoke('plugin:image|size', { rid: this.rid });
    }

    async close() {
      return invoke('plugin:resources|close', { rid: this.rid });
    }
  }

  function imageValue(image) {
    if (image === undefined || image === null) {
      return null;
    }
    if (typeof image === 'string' || typeof image === 'number') {
      return image;
    }
    if (typeof image.rid === 'number') {
      return image.rid;
    }
    if (image instanceof Uint8Array) {
      return Array.from(image);
    }
    if (image instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(image));
    }
    return image;
  }

  const api = {
    async clear() {
      return invoke('plugin:clipboard-manager|clear');
    },
    async readImage() {
      return new Image(await invoke('plugin:clipboard-manager|read_image'));
    },
    async readText() {
      return invoke('plugin:clipboard-manager|read_text');
    },
    async writeHtml(html, altText) {
      return invoke('plugin:clipboard-manager|write_html', { html: html, altText: altText });
    },
    async writeImage(image) {
      return invoke('plugin:clipboard-manager|write_image', { image: imageValue(image) });
    },
    async writeText(text, options) {
      return invoke('plugin:clipboard-manager|write_text', { label: options && options.label, text: text });
    },
  };
  const host = window.__ZARVO__;
  if (Object(host) === host) {
    Object.defineProperty(host, 'clipboardManager', { value: api });
  }
  return api;
})();
