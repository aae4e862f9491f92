// Answers that arrive after the view has committed a new document must not
// reach it.  The first page gets an answer and a channel message, leaves two
// calls unanswered (one answer, one channel) and moves to a second page of the
// same origin.  That page replaces what the delivery scripts call (the
// callbacks' lookup and the console), has the test plug-in answer the old
// calls, and reports whatever came in for callbacks it never made.
(async function () {
  const I = window.__ZARVO_INTERNALS__;
  const query = new URLSearchParams(location.search);
  if (!query.has('second')) {
    const early = await I.invoke('plugin:test|echo', { early: 'yes' });
    const earlyMessage = await new Promise((resolve) => {
      const id = I.transformCallback((m) => { if (!m.end) resolve(m.message); });
      I.invoke('plugin:test|stream', { onMessage: '__CHANNEL__:' + id, json: [40], raw: [] });
    });
    I.invoke('plugin:test|late');
    const channel = I.transformCallback(() => {});
    I.invoke('plugin:test|late_stream', { onMessage: '__CHANNEL__:' + channel });
    while ((await I.invoke('plugin:test|waiting')) < 2) await new Promise((r) => setTimeout(r, 10));
    location.replace('index.html?second&early=' + encodeURIComponent(JSON.stringify(early)) +
                     '&earlyMessage=' + encodeURIComponent(JSON.stringify(earlyMessage)));
    return;
  }

  const seen = [];
  const describe = (value) => {
    try {
      return value instanceof ArrayBuffer ? 'buffer ' + value.byteLength : JSON.stringify(value);
    } catch (e) {
      return String(value);
    }
  };
  const ownLookup = Map.prototype.get;
  Map.prototype.get = function (id) {
    const found = ownLookup.call(this, id);
    if (this !== I.callbacks || found) return found;
    return (value) => seen.push('callback ' + id + ': ' + describe(value && value.message !== undefined ? value.message : value));
  };
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = function (...args) {
      seen.push('console.' + level + ': ' + args.map(describe).join(' '));
      return original.apply(console, args);
    };
  }
  const answered = await I.invoke('plugin:test|release');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await I.invoke('plugin:test|report', {
    early: JSON.parse(query.get('early')),
    earlyMessage: JSON.parse(query.get('earlyMessage')),
    answered: answered,
    seen: seen,
  });
})();
