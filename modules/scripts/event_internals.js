// The event module's page-initialisation script: "unregisterListener" drops
// the page's callback of a listener (the page's and the shell's records stay
// until "unlisten").  Throws when the page holds records for the event but
// none under that id.
const recordsName = '__internal_unstable_listeners_object_id__';
function unregisterListener(event, eventId) {
  const records = window[recordsName];
  const listeners = records && records[event];
  if (!listeners) {
    return;
  }
  const listener = listeners[eventId];
  if (listener === undefined) {
    throw new Error('no listener with id ' + eventId + ' for event ' + event);
  }
  window.__ZARVO_INTERNALS__.unregisterCallback(listener.handlerId);
}
const internals = {};
Object.defineProperty(internals, 'unregisterListener', { value: unregisterListener, enumerable: true });
Object.defineProperty(window, '__ZARVO_EVENT_PLUGIN_INTERNALS__', { value: internals });
