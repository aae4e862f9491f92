// One call in the bridge's wire format, posted by the page itself: the three
// bridge request headers, and the answer's two headers read.  The floor's
// "wire" run and the framework program's "direct" and "echo" runs all send
// it, so their pages do the same work.  An answer not marked "ok" rejects
// with its value.
let wireId = 3000000000;
function wireCall(url, body, type, key) {
  const headers = { 'Content-Type': type, 'Zarvo-Callback': String(wireId++), 'Zarvo-Error': String(wireId++),
    'Zarvo-Invoke-Key': key };
  return fetch(url, { method: 'POST', body: body, headers: headers }).then((r) => {
    const ok = r.headers.get('Zarvo-Response') === 'ok';
    const answered = (r.headers.get('Content-Type') || '').split(',')[0];
    return (answered === 'application/json' ? r.json() : r.arrayBuffer()).then((v) => ok ? v : Promise.reject(v));
  });
}
