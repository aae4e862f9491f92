// The mouse's back and forward side buttons never reach the page through the
// web engine: the shell calls this with what GTK reported, the page gets the
// synthetic event, and unless it prevents the default the view goes back or
// forward in its history.
(function (e) {
  const target = document.elementFromPoint(e.x, e.y) || document.body || document.documentElement;
  if (!target) return;
  const event = new MouseEvent(e.type, {
    bubbles: true,
    cancelable: true,
    composed: true,
    view: window,
    button: e.button,
    buttons: e.buttons,
    detail: e.detail,
    clientX: e.x,
    clientY: e.y,
    screenX: e.screenX,
    screenY: e.screenY,
    ctrlKey: e.ctrlKey,
    metaKey: e.metaKey,
    shiftKey: e.shiftKey,
    altKey: e.altKey,
  });
  const proceed = target.dispatchEvent(event);
  if (e.type === 'mouseup' && proceed) {
    if (e.button === 3) window.history.back();
    else if (e.button === 4) window.history.forward();
  }
})
