// Runs in the test application's page and reports what every call gave.
(async function () {
  const I = window.__ZARVO_INTERNALS__;
  const results = {};
  const caught = async (promise) => {
    try {
      return { ok: await promise };
    } catch (e) {
      return { error: e };
    }
  };
  const bytes = (value) => (value instanceof ArrayBuffer ? Array.from(new Uint8Array(value)) : value);

  results.echo = await caught(I.invoke('plugin:test|echo', { a: 1, s: 'é' }));
  const raw = await caught(I.invoke('plugin:test|raw', new Uint8Array([0, 1, 2, 255])));
  results.raw = raw.ok !== undefined ? bytes(raw.ok) : raw;
  results.later = await caught(I.invoke('plugin:test|later', { value: 7 }));
  results.twice = await caught(I.invoke('plugin:test|twice'));
  results.denied = await caught(I.invoke('plugin:test|denied'));
  results.noPlugin = await caught(I.invoke('plugin:nothing|x'));
  results.noCommand = await caught(I.invoke('plugin:test|batch'));
  results.appKey = await caught(I.invoke('do_it'));
  results.args = await caught(I.invoke('plugin:test|later', {}));
  const big = await caught(I.invoke('plugin:test|big', { size: 10241 }));
  results.big = big.ok ? { length: JSON.stringify(big.ok).length, first: big.ok[0] } : big;

  // A stored body is fetched once.
  const stored = await caught(I.invoke('plugin:test|store', { size: 5000 }));
  const fetch = (id) =>
    caught(I.invoke('plugin:__ZARVO_CHANNEL__|fetch', null, { headers: { 'Zarvo-Channel-Id': String(id) } }));
  const first = await fetch(stored.ok);
  results.fetchOnce = [first.ok ? bytes(first.ok).length : first, await fetch(stored.ok)];

  // A page channel: JSON and raw bodies at and around the thresholds.
  const messages = [];
  let end = null;
  const expected = 6;
  const settled = new Promise((resolve) => {
    const id = I.transformCallback((m) => {
      if (m.end) end = m.index;
      else
        messages.push({
          index: m.index,
          size: m.message instanceof ArrayBuffer ? m.message.byteLength
            : Array.isArray(m.message) ? m.message.length : JSON.stringify(m.message).length,
          kind: m.message instanceof ArrayBuffer ? 'buffer' : Array.isArray(m.message) ? 'array' : 'json',
        });
      if (end !== null && messages.length === expected) resolve();
    });
    I.invoke('plugin:test|stream', { onMessage: '__CHANNEL__:' + id, json: [8191, 8192, 100], raw: [1023, 1024, 3] });
  });
  await settled;
  messages.sort((a, b) => a.index - b.index);
  results.stream = { messages: messages, end: end };

  await I.invoke('plugin:test|report', results);
})();
