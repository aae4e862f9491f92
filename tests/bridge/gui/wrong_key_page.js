// Sends more calls with a wrong key than a view holds, then reloads: what
// the view held is let go when the new document commits.  The counts travel
// in the new page's query.
(async function () {
  const I = window.__ZARVO_INTERNALS__;
  const query = new URLSearchParams(location.search);
  if (query.has('held')) {
    const heldAfterReload = await I.invoke('plugin:test|held');
    await I.invoke('plugin:test|report', {
      held: Number(query.get('held')), settled: Number(query.get('settled')), heldAfterReload: heldAfterReload,
    });
    return;
  }
  const sent = 300;
  let settled = 0;
  for (let i = 0; i < sent; i++) {
    fetch('ipc://localhost/plugin%3Atest%7Cecho', {
      method: 'POST', body: '{}',
      headers: { 'Content-Type': 'application/json', 'Zarvo-Callback': '1', 'Zarvo-Error': '2',
                 'Zarvo-Invoke-Key': 'not the key' },
    }).then(() => settled++, () => settled++);
  }
  await I.invoke('plugin:test|echo', {});
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const held = await I.invoke('plugin:test|held');
  location.replace('index.html?held=' + held + '&settled=' + settled);
})();
