// The notification plug-in's page API, on "__ZARVO__" as "notification" when
// the framework's API object is present.  Showing a notification and asking
// for permission go through the page's notification constructor, which the
// plug-in's own page script provides.  Folded into one line when embedded.
var __ZARVO_PLUGIN_NOTIFICATION__ = (function () {
  'use strict';
  if (!('__ZARVO__' in window)) {
    return undefined;
  }
  const internals = window.__ZARVO_INTERNALS__;
  function invoke(cmd, args) {
    return internals.invoke(cmd, args);
  }

  const Importance = Object.freeze({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 });
  const Visibility = Object.freeze({ Secret: -1, Private: 0, Public: 1 });

  class Schedule {
    constructor(at, interval, every) {
      this.at = at;
      this.interval = interval;
      this.every = every;
    }

    static at(date, repeating, allowWhileIdle) {
      return new Schedule({ date: date, repeating: repeating === true, allowWhileIdle: allowWhileIdle === true });
    }

    static interval(interval, allowWhileIdle) {
      return new Schedule(undefined, { interval: interval, allowWhileIdle: allowWhileIdle === true });
    }

    static every(kind, count, allowWhileIdle) {
      return new Schedule(undefined, undefined, { interval: kind, count: count, allowWhileIdle: allowWhileIdle === true });
    }

    __ZARVO_TO_IPC_KEY__() {
      if (this.at) {
        return { at: { date: new Date(this.at.date).toISOString(), repeating: this.at.repeating, allowWhileIdle: this.at.allowWhileIdle } };
      }
      if (this.interval) {
        return { interval: this.interval };
      }
      return { every: this.every };
    }
  }

  function channelFor(handler) {
    const id = internals.transformCallback(function (raw) {
      if (raw && 'end' in raw) {
        internals.unregisterCallback(id);
      } else if (raw) {
        handler(raw.message);
      }
    });
    return {
      id: id,
      __ZARVO_TO_IPC_KEY__: function () {
        return '__CHANNEL__:' + id;
      },
    };
  }

  async function listenFor(event, handler) {
    const channel = channelFor(handler);
    try {
      await invoke('plugin:notification|register_listener', { event: event, handler: channel });
    } catch (refusal) {
      // Nothing will ever deliver to it.
      internals.unregisterCallback(channel.id);
      throw refusal;
    }
    return {
      unregister: async function () {
        internals.unregisterCallback(channel.id);
      },
    };
  }

  const api = {
    Importance: Importance,
    Visibility: Visibility,
    Schedule: Schedule,
    async active() {
      return invoke('plugin:notification|get_active');
    },
    async cancel(notifications) {
      return invoke('plugin:notification|cancel', { notifications: notifications });
    },
    async cancelAll() {
      return invoke('plugin:notification|cancel');
    },
    async channels() {
      return invoke('plugin:notification|list');
    },
    async createChannel(channel) {
      return invoke('plugin:notification|create_channel', Object.assign({}, channel));
    },
    async isPermissionGranted() {
      const permission = window.Notification.permission;
      if (permission !== 'default') {
        return permission === 'granted';
      }
      return invoke('plugin:notification|is_permission_granted');
    },
    async onAction(handler) {
      return listenFor('actionPerformed', handler);
    },
    async onNotificationReceived(handler) {
      return listenFor('notification', handler);
    },
    async pending() {
      return invoke('plugin:notification|get_pending');
    },
    async registerActionTypes(types) {
      return invoke('plugin:notification|register_action_types', { types: types });
    },
    async removeActive(notifications) {
      return invoke('plugin:notification|remove_active', { notifications: notifications });
    },
    async removeAllActive() {
      return invoke('plugin:notification|remove_active');
    },
    async removeChannel(id) {
      return invoke('plugin:notification|delete_channel', { id: id });
    },
    async requestPermission() {
      return window.Notification.requestPermission();
    },
    sendNotification(options) {
      if (typeof options === 'string') {
        new window.Notification(options);
      } else {
        new window.Notification(options.title, options);
      }
    },
  };
  const host = window.__ZARVO__;
  if (Object(host) === host) {
    Object.defineProperty(host, 'notification', { value: api });
  }
  return api;
})();
