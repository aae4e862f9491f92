// Runs each case of "cases" (written before this script): opens it, runs its
// call to the end, gives late calls a moment, closes it; then the report.
(async function () {
  'use strict';
  const bridge = window.__ZARVO_INTERNALS__;
  for (const c of cases) {
    await bridge.invoke('plugin:test|begin', { answers: c.answers, fail: c.fail });
    let outcome = 'ok';
    try {
      await (0, eval)(c.call);
    } catch (error) {
      outcome = 'threw: ' + error;
    }
    await new Promise((resolve) => setTimeout(resolve, 30));
    await bridge.invoke('plugin:test|end', { outcome: outcome });
  }
  await bridge.invoke('plugin:test|report', {});
})();
