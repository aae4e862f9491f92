// window.Notification on the desktop's notification service.  Windows' web
// view brings its own.
if (__TEMPLATE_windows__) return;

function invoke(cmd, args, options) {
  return window.__ZARVO_INTERNALS__.invoke(cmd, args, options);
}

let permission = 'default';

// The page's options object gets the title and is frozen; nothing of the
// call's outcome reaches the page.
function Notification(title, options) {
  const settings = options || {};
  settings.title = title;
  Object.freeze(settings);
  invoke('plugin:notification|notify', {options: settings}).catch(function () {});
}

Notification.requestPermission = function () {
  return invoke('plugin:notification|request_permission').then(function (answer) {
    permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
    return answer;
  });
};

Object.defineProperty(Notification, 'permission', {
  enumerable: true,
  get: function () { return permission; },
  set: function () { throw new Error('Readonly property'); },
});

window.Notification = Notification;

invoke('plugin:notification|is_permission_granted').then(function (granted) {
  permission = granted === true ? 'granted' : granted === false ? 'denied' : 'default';
}, function () {});
