// Only when the configuration asks for it: no page script may add to or
// change the object prototype.
Object.freeze(Object.prototype);
