// The path module's page-initialisation script: the separators that the API
// bundle's path functions read.
const internals = window.__ZARVO_INTERNALS__;
if (internals && internals.plugins) {
  Object.defineProperty(internals.plugins, 'path', {
    value: Object.freeze({ sep: '/', delimiter: ':' }),
    enumerable: true,
  });
}
