// The page side of events: the dispatcher that every delivery script calls
// with the event object {event, payload} and the ids of the listeners the
// emission reaches.  Ids without a record in this page (listeners of an
// earlier page of the view) are skipped.
(function () {
  'use strict';
  const recordsName = '__internal_unstable_listeners_object_id__';

  function dispatch(eventData, ids) {
    const records = window[recordsName];
    const listeners = records && records[eventData.event];
    if (!listeners) {
      return;
    }
    for (const id of ids) {
      const record = listeners[id];
      if (record === undefined) {
        continue;
      }
      eventData.id = id;
      try {
        window.__ZARVO_INTERNALS__.runCallback(record.handlerId, eventData);
      } catch (error) {
        // One failing listener must not keep the event from the others.
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: dispatch });
})();
