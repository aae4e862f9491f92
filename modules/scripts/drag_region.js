// The window module's page-initialisation script: a primary-button press on
// a drag region of the page starts moving the window, a double press toggles
// its maximized state.  The commands' answers are not waited for.
const dragRegionAttribute = 'data-zarvo-drag-region';
const clickableTags = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
const clickableRoles = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'];

function hasAttributeOtherThan(element, name, value) {
  const actual = element.getAttribute(name);
  return actual !== null && actual !== value;
}

function isClickable(element) {
  if (clickableTags.includes(element.tagName)) {
    return true;
  }
  if (hasAttributeOtherThan(element, 'contenteditable', 'false') || hasAttributeOtherThan(element, 'tabindex', '-1')) {
    return true;
  }
  const role = element.getAttribute('role');
  return role !== null && clickableRoles.includes(role);
}

// From the target outwards: the nearest element that decides, decides.
function inDragRegion(path) {
  for (const element of path) {
    if (!(element instanceof HTMLElement)) {
      continue;
    }
    const value = element.getAttribute(dragRegionAttribute);
    if (value === null) {
      if (isClickable(element)) {
        return false;
      }
      continue;
    }
    if (value === 'false') {
      return false;
    }
    if (value === 'deep') {
      return true;
    }
    if (value === '' || value === 'true') {
      return element === path[0];
    }
  }
  return false;
}

document.addEventListener('mousedown', function (event) {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
    return;
  }
  if (!inDragRegion(event.composedPath())) {
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
  window.__ZARVO_INTERNALS__.invoke('plugin:window|' + command);
});
