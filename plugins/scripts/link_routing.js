// Outbound links that would open a new window (target "_blank", or a Ctrl or
// Shift click) go to the desktop's programs through the opener.
window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const path = event.composedPath();
  let link = null;
  for (const node of path) {
    if (node && typeof node.tagName === 'string' && node.tagName.toUpperCase() === 'A') {
      link = node;
      break;
    }
  }
  // SVG links hold their href and target in animated values.
  const text = (value) => (typeof value === 'string' ? value : value && value.baseVal);
  const href = link && text(link.href);
  if (!href) return;
  if (text(link.target) !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(href, document.baseURI);
  } catch (_) {
    return;
  }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  event.preventDefault();
  window.__ZARVO_INTERNALS__.invoke('plugin:opener|open_url', { url: url.toString() }).catch(function () {});
});
