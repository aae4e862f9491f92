// Stores a body for this page, starts a navigation that is given up before
// it commits (the answer is not a page), then fetches the body: the page
// lives on, and so does what was stored for it.
(async function () {
  const I = window.__ZARVO_INTERNALS__;
  const stored = await I.invoke('plugin:test|store', { size: 5000 });
  location.href = 'zarvo://localhost/download.bin';
  await new Promise((resolve) => setTimeout(resolve, 1500));
  let fetched;
  try {
    const body = await I.invoke('plugin:__ZARVO_CHANNEL__|fetch', null, { headers: { 'Zarvo-Channel-Id': String(stored) } });
    fetched = body.byteLength;
  } catch (error) {
    fetched = { error: error };
  }
  await I.invoke('plugin:test|report', { fetched: fetched, href: location.href });
})();
