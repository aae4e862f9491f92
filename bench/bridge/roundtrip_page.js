// The round-trip measurement, the same in both programs.  The program's
// own prefix defines benchSmall(i) (a granted call answered at once),
// benchRefused(i) (a call the shell refuses; it gives true when it was
// answered as expected), benchBulk(bytes) (all three give promises) and
// benchReport(results).
(async function () {
  const params = new URLSearchParams(location.search);
  const smallCalls = Number(params.get('calls') || 10000);
  const batch = Number(params.get('batch') || 500);
  const bulkRuns = Number(params.get('bulk') || 9);
  const bulkBytes = 10 * 1000 * 1000;
  const median = (xs) => {
    const s = xs.slice().sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  };
  const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
  try {
    for (let i = 0; i < 100; i++) {
      await benchSmall(i);  // warm-up
      await benchRefused(i);
    }
    // The page's clock ticks in whole milliseconds: each sample is one
    // batch of sequential calls, divided by the batch size, so a batch of
    // 500 reads to 2 us.  Granted and refused batches alternate, so both
    // see the same load.
    const small = [];
    const refused = [];
    for (let b = 0; b * batch < smallCalls; b++) {
      let t0 = performance.now();
      for (let i = b * batch; i < (b + 1) * batch; i++) {
        const answer = await benchSmall(i);
        if (answer.i !== i) throw new Error('small call ' + i + ' answered ' + JSON.stringify(answer));
      }
      small.push((performance.now() - t0) / batch);
      t0 = performance.now();
      for (let i = b * batch; i < (b + 1) * batch; i++) {
        if ((await benchRefused(i)) !== true) throw new Error('refused call ' + i + ' answered otherwise');
      }
      refused.push((performance.now() - t0) / batch);
    }
    const body = new Uint8Array(bulkBytes);
    for (let i = 0; i < body.length; i += 4096) body[i] = i & 255;
    const bulk = [];
    for (let r = 0; r < bulkRuns; r++) {
      const t0 = performance.now();
      const answer = await benchBulk(body);
      bulk.push(performance.now() - t0);
      if (!(answer instanceof ArrayBuffer) || answer.byteLength !== bulkBytes || new Uint8Array(answer)[4096] !== 0)
        throw new Error('bulk answer of the wrong form');
    }
    const bulkMs = median(bulk);
    benchReport({
      small_calls: small.length * batch,
      small_median_ms: median(small),
      small_p90_ms: quantile(small, 0.9),
      refused_median_ms: median(refused),
      refused_p90_ms: quantile(refused, 0.9),
      bulk_runs: bulkRuns,
      bulk_median_ms: bulkMs,
      // Both directions: the body goes to the native side and comes back.
      bulk_mb_per_s: (2 * bulkBytes) / 1e6 / (bulkMs / 1000),
    });
  } catch (error) {
    benchReport({ error: String(error && error.stack || error) });
  }
})();
