// The framework's page API: one object with a property per built-in module,
// kept in "__ZARVO_IIFE__" and on the window as "__ZARVO__".  Every call goes
// through the bridge's "invoke"; objects with a "__ZARVO_TO_IPC_KEY__" method
// are written by the transport as that method's result.
// The embedding folds this file into one line: no trailing line comments,
// every statement closed with a semicolon.
var __ZARVO_IIFE__ = (function () {
  'use strict';
  const internals = window.__ZARVO_INTERNALS__;
  const IPC_KEY = '__ZARVO_TO_IPC_KEY__';

  function invoke(cmd, args, options) {
    return internals.invoke(cmd, args, options);
  }

  function transformCallback(callback, once) {
    return internals.transformCallback(callback, once === true);
  }

  function convertFileSrc(filePath, protocol) {
    return internals.convertFileSrc(filePath, protocol);
  }

  function isZarvo() {
    return window.isZarvo === true;
  }

  // A page-side channel: receives the indexed messages of a command, in
  // index order, and ends after the end message's count.
  class Channel {
    #onmessage = function () {};
    #nextIndex = 0;
    #waiting = new Map();
    #endIndex = null;

    constructor(onmessage) {
      if (typeof onmessage === 'function') {
        this.#onmessage = onmessage;
      }
      this.id = transformCallback((raw) => this.#receive(raw));
    }

    #receive(raw) {
      if (raw === null || typeof raw !== 'object') {
        return;
      }
      if ('end' in raw) {
        this.#endIndex = raw.index;
      } else if (raw.index === this.#nextIndex) {
        this.#deliver(raw.message);
        while (this.#waiting.has(this.#nextIndex)) {
          const message = this.#waiting.get(this.#nextIndex);
          this.#waiting.delete(this.#nextIndex);
          this.#deliver(message);
        }
      } else {
        this.#waiting.set(raw.index, raw.message);
      }
      if (this.#endIndex !== null && this.#nextIndex === this.#endIndex) {
        this.cleanup();
      }
    }

    #deliver(message) {
      this.#nextIndex += 1;
      this.#onmessage(message);
    }

    cleanup() {
      internals.unregisterCallback(this.id);
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    get onmessage() {
      return this.#onmessage;
    }

    [IPC_KEY]() {
      return '__CHANNEL__:' + this.id;
    }

    toJSON() {
      return this[IPC_KEY]();
    }
  }

  // A native object that the page holds by resource id.
  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    async close() {
      return invoke('plugin:resources|close', { rid: this.rid });
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin;
      this.event = event;
      this.channelId = channelId;
    }

    async unregister() {
      return invoke('plugin:' + this.plugin + '|remove_listener', { event: this.event, channelId: this.channelId });
    }
  }

  const core = {
    Channel: Channel,
    PluginListener: PluginListener,
    Resource: Resource,
    SERIALIZE_TO_IPC_FN: IPC_KEY,
    convertFileSrc: convertFileSrc,
    invoke: invoke,
    isZarvo: isZarvo,
    transformCallback: transformCallback,
  };

  // Sizes and positions, logical or physical; written to a command as
  // {"Logical": {...}} or {"Physical": {...}}.  Made from two numbers or
  // from an object with the two fields.
  function geometry(type, first, second) {
    return class {
      constructor(a, b) {
        const source = typeof a === 'object' && a !== null ? a : { [first]: a, [second]: b };
        this.type = type;
        this[first] = source[first];
        this[second] = source[second];
      }

      scaled(factor, Kind) {
        return new Kind(this[first] * factor, this[second] * factor);
      }

      [IPC_KEY]() {
        return { [type]: { [first]: this[first], [second]: this[second] } };
      }

      toJSON() {
        return this[IPC_KEY]();
      }
    };
  }

  class LogicalSize extends geometry('Logical', 'width', 'height') {
    toLogical() {
      return this;
    }

    toPhysical(scaleFactor) {
      return this.scaled(scaleFactor, PhysicalSize);
    }
  }

  class PhysicalSize extends geometry('Physical', 'width', 'height') {
    toLogical(scaleFactor) {
      return this.scaled(1 / scaleFactor, LogicalSize);
    }

    toPhysical() {
      return this;
    }
  }

  class LogicalPosition extends geometry('Logical', 'x', 'y') {
    toLogical() {
      return this;
    }

    toPhysical(scaleFactor) {
      return this.scaled(scaleFactor, PhysicalPosition);
    }
  }

  class PhysicalPosition extends geometry('Physical', 'x', 'y') {
    toLogical(scaleFactor) {
      return this.scaled(1 / scaleFactor, LogicalPosition);
    }

    toPhysical() {
      return this;
    }
  }

  // Either kind of size or position, as one argument type.
  function either(field) {
    return class {
      constructor(value) {
        this[field] = value;
      }

      toLogical(scaleFactor) {
        return this[field].toLogical(scaleFactor);
      }

      toPhysical(scaleFactor) {
        return this[field].toPhysical(scaleFactor);
      }

      [IPC_KEY]() {
        return this[field][IPC_KEY]();
      }

      toJSON() {
        return this[IPC_KEY]();
      }
    };
  }

  class Size extends either('size') {}

  class Position extends either('position') {}

  const dpi = {
    LogicalPosition: LogicalPosition,
    LogicalSize: LogicalSize,
    PhysicalPosition: PhysicalPosition,
    PhysicalSize: PhysicalSize,
    Position: Position,
    Size: Size,
  };

  // Events.  A target given as a text is any target with that label.
  const EventName = Object.freeze({
    WINDOW_RESIZED: 'zarvo://resize',
    WINDOW_MOVED: 'zarvo://move',
    WINDOW_CLOSE_REQUESTED: 'zarvo://close-requested',
    WINDOW_DESTROYED: 'zarvo://destroyed',
    WINDOW_FOCUS: 'zarvo://focus',
    WINDOW_BLUR: 'zarvo://blur',
    WINDOW_SCALE_FACTOR_CHANGED: 'zarvo://scale-change',
    WINDOW_THEME_CHANGED: 'zarvo://theme-changed',
    WINDOW_CREATED: 'zarvo://window-created',
    WEBVIEW_CREATED: 'zarvo://webview-created',
    DRAG_ENTER: 'zarvo://drag-enter',
    DRAG_OVER: 'zarvo://drag-over',
    DRAG_DROP: 'zarvo://drag-drop',
    DRAG_LEAVE: 'zarvo://drag-leave',
  });

  function eventTarget(target) {
    if (target === undefined || target === null) {
      return { kind: 'Any' };
    }
    if (typeof target === 'string') {
      return { kind: 'AnyLabel', label: target };
    }
    return target;
  }

  async function unlisten(event, eventId) {
    window.__ZARVO_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    await invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }

  async function listen(event, handler, options) {
    const target = eventTarget(options && options.target);
    const eventId = await invoke('plugin:event|listen', {
      event: event,
      target: target,
      handler: transformCallback(handler),
    });
    return function () {
      return unlisten(event, eventId);
    };
  }

  async function once(event, handler, options) {
    let stop = null;
    stop = await listen(
      event,
      function (eventData) {
        stop();
        handler(eventData);
      },
      options
    );
    return stop;
  }

  async function emit(event, payload) {
    await invoke('plugin:event|emit', { event: event, payload: payload });
  }

  async function emitTo(target, event, payload) {
    await invoke('plugin:event|emit_to', { target: eventTarget(target), event: event, payload: payload });
  }

  const event = {
    EventName: EventName,
    emit: emit,
    emitTo: emitTo,
    listen: listen,
    once: once,
  };

  // Images, held by resource id.  An image argument may also be a path, the
  // bytes of an image file, or raw pixels.
  class Image extends Resource {
    static async new(rgba, width, height) {
      const rid = await invoke('plugin:image|new', { rgba: transformImage(rgba), width: width, height: height });
      return new Image(rid);
    }

    static async fromBytes(bytes) {
      const rid = await invoke('plugin:image|from_bytes', { bytes: transformImage(bytes) });
      return new Image(rid);
    }

    static async fromPath(path) {
      const rid = await invoke('plugin:image|from_path', { path: path });
      return new Image(rid);
    }

    async rgba() {
      const bytes = await invoke('plugin:image|rgba', { rid: this.rid });
      return new Uint8Array(bytes);
    }

    async size() {
      return invoke('plugin:image|size', { rid: this.rid });
    }

    [IPC_KEY]() {
      return this.rid;
    }
  }

  function transformImage(image) {
    if (image === undefined || image === null) {
      return null;
    }
    if (typeof image === 'string' || typeof image === 'number') {
      return image;
    }
    if (image instanceof Image) {
      return image.rid;
    }
    if (image instanceof Uint8Array) {
      return Array.from(image);
    }
    if (image instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(image));
    }
    return image;
  }

  const image = {
    Image: Image,
    transformImage: transformImage,
  };

  // Menus, held by resource id; clicks reach an item's action through its
  // channel as the item's id.
  const menuKinds = ['Menu', 'MenuItem', 'Predefined', 'Submenu', 'Check', 'Icon'];

  function menuIcon(icon) {
    return typeof icon === 'string' ? icon : transformImage(icon);
  }

  function itemSpec(item) {
    if (item instanceof MenuItemBase) {
      return [item.rid, item.kind];
    }
    const spec = Object.assign({}, item);
    if ('action' in spec) {
      spec.handler = new Channel(spec.action);
      delete spec.action;
    }
    if ('icon' in spec) {
      spec.icon = menuIcon(spec.icon);
    }
    if (Array.isArray(spec.items)) {
      spec.items = spec.items.map(itemSpec);
    }
    if (spec.item && typeof spec.item === 'object' && spec.item.About && spec.item.About.icon !== undefined) {
      spec.item = { About: Object.assign({}, spec.item.About, { icon: transformImage(spec.item.About.icon) }) };
    }
    return spec;
  }

  function itemSpecs(items) {
    return (Array.isArray(items) ? items : [items]).map(itemSpec);
  }

  async function newMenuObject(kind, options) {
    const handler = new Channel();
    let spec = null;
    if (options) {
      if (typeof options.action === 'function') {
        handler.onmessage = options.action;
      }
      spec = itemSpec(Object.assign({}, options, { action: undefined }));
      delete spec.handler;
    }
    return invoke('plugin:menu|new', { kind: kind, options: spec, handler: handler });
  }

  function itemFromRef(ref) {
    const rid = ref[0];
    const id = ref[1];
    const kind = ref[2];
    const classes = {
      Menu: Menu,
      MenuItem: MenuItem,
      Predefined: PredefinedMenuItem,
      Submenu: Submenu,
      Check: CheckMenuItem,
      Icon: IconMenuItem,
    };
    return new classes[kind](rid, id);
  }

  class MenuItemBase extends Resource {
    #id;
    #kind;

    constructor(rid, id, kind) {
      super(rid);
      this.#id = id;
      this.#kind = kind;
    }

    get id() {
      return this.#id;
    }

    get kind() {
      return this.#kind;
    }

    async text() {
      return invoke('plugin:menu|text', { rid: this.rid, kind: this.kind });
    }

    async setText(text) {
      return invoke('plugin:menu|set_text', { rid: this.rid, kind: this.kind, text: text });
    }
  }

  class EnabledItemBase extends MenuItemBase {
    async isEnabled() {
      return invoke('plugin:menu|is_enabled', { rid: this.rid, kind: this.kind });
    }

    async setEnabled(enabled) {
      return invoke('plugin:menu|set_enabled', { rid: this.rid, kind: this.kind, enabled: enabled });
    }

    async setAccelerator(accelerator) {
      return invoke('plugin:menu|set_accelerator', { rid: this.rid, kind: this.kind, accelerator: accelerator });
    }
  }

  // The container commands of menus and submenus.
  const containerMethods = {
    async append(items) {
      return invoke('plugin:menu|append', { rid: this.rid, kind: this.kind, items: itemSpecs(items) });
    },
    async prepend(items) {
      return invoke('plugin:menu|prepend', { rid: this.rid, kind: this.kind, items: itemSpecs(items) });
    },
    async insert(items, position) {
      return invoke('plugin:menu|insert', {
        rid: this.rid,
        kind: this.kind,
        items: itemSpecs(items),
        position: position,
      });
    },
    async remove(item) {
      return invoke('plugin:menu|remove', { rid: this.rid, kind: this.kind, item: [item.rid, item.kind] });
    },
    async removeAt(position) {
      const ref = await invoke('plugin:menu|remove_at', { rid: this.rid, kind: this.kind, position: position });
      return ref ? itemFromRef(ref) : null;
    },
    async items() {
      const refs = await invoke('plugin:menu|items', { rid: this.rid, kind: this.kind });
      return refs.map(itemFromRef);
    },
    async get(id) {
      const ref = await invoke('plugin:menu|get', { rid: this.rid, kind: this.kind, id: id });
      return ref ? itemFromRef(ref) : null;
    },
    async popup(at, window) {
      return invoke('plugin:menu|popup', {
        rid: this.rid,
        kind: this.kind,
        window: window ? window.label : null,
        at: at instanceof Position ? at : at ? new Position(at) : null,
      });
    },
  };

  class Menu extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Menu');
    }

    static async new(options) {
      const ref = await newMenuObject('Menu', options);
      return new Menu(ref[0], ref[1]);
    }

    static async default() {
      const ref = await invoke('plugin:menu|create_default');
      return new Menu(ref[0], ref[1]);
    }

    async setAsAppMenu() {
      const ref = await invoke('plugin:menu|set_as_app_menu', { rid: this.rid });
      return ref ? new Menu(ref[0], ref[1]) : null;
    }

    async setAsWindowMenu(window) {
      const ref = await invoke('plugin:menu|set_as_window_menu', {
        rid: this.rid,
        window: window ? window.label : null,
      });
      return ref ? new Menu(ref[0], ref[1]) : null;
    }
  }

  class MenuItem extends EnabledItemBase {
    constructor(rid, id) {
      super(rid, id, 'MenuItem');
    }

    static async new(options) {
      const ref = await newMenuObject('MenuItem', options);
      return new MenuItem(ref[0], ref[1]);
    }
  }

  class Submenu extends EnabledItemBase {
    constructor(rid, id) {
      super(rid, id, 'Submenu');
    }

    static async new(options) {
      const ref = await newMenuObject('Submenu', options);
      return new Submenu(ref[0], ref[1]);
    }

    async setIcon(icon) {
      return invoke('plugin:menu|set_icon', { rid: this.rid, kind: this.kind, icon: menuIcon(icon) });
    }

    async setAsWindowsMenuForNSApp() {
      return invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.rid });
    }

    async setAsHelpMenuForNSApp() {
      return invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.rid });
    }
  }

  class CheckMenuItem extends EnabledItemBase {
    constructor(rid, id) {
      super(rid, id, 'Check');
    }

    static async new(options) {
      const ref = await newMenuObject('Check', options);
      return new CheckMenuItem(ref[0], ref[1]);
    }

    async isChecked() {
      return invoke('plugin:menu|is_checked', { rid: this.rid });
    }

    async setChecked(checked) {
      return invoke('plugin:menu|set_checked', { rid: this.rid, checked: checked });
    }
  }

  class IconMenuItem extends EnabledItemBase {
    constructor(rid, id) {
      super(rid, id, 'Icon');
    }

    static async new(options) {
      const ref = await newMenuObject('Icon', options);
      return new IconMenuItem(ref[0], ref[1]);
    }

    async setIcon(icon) {
      return invoke('plugin:menu|set_icon', { rid: this.rid, kind: this.kind, icon: menuIcon(icon) });
    }
  }

  class PredefinedMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Predefined');
    }

    static async new(options) {
      const ref = await newMenuObject('Predefined', options);
      return new PredefinedMenuItem(ref[0], ref[1]);
    }
  }

  Object.assign(Menu.prototype, containerMethods);
  Object.assign(Submenu.prototype, containerMethods);

  const menu = {
    CheckMenuItem: CheckMenuItem,
    IconMenuItem: IconMenuItem,
    Menu: Menu,
    MenuItem: MenuItem,
    PredefinedMenuItem: PredefinedMenuItem,
    Submenu: Submenu,
    itemFromKind: itemFromRef,
    kinds: menuKinds,
  };

  // Application information and application-wide settings.
  const app = {
    async getName() {
      return invoke('plugin:app|name');
    },
    async getVersion() {
      return invoke('plugin:app|version');
    },
    async getIdentifier() {
      return invoke('plugin:app|identifier');
    },
    async getZarvoVersion() {
      return invoke('plugin:app|zarvo_version');
    },
    async getBundleType() {
      return invoke('plugin:app|bundle_type');
    },
    async supportsMultipleWindows() {
      return invoke('plugin:app|supports_multiple_windows');
    },
    async show() {
      return invoke('plugin:app|app_show');
    },
    async hide() {
      return invoke('plugin:app|app_hide');
    },
    async defaultWindowIcon() {
      const rid = await invoke('plugin:app|default_window_icon');
      return rid === null || rid === undefined ? null : new Image(rid);
    },
    async setTheme(theme) {
      return invoke('plugin:app|set_app_theme', { theme: theme });
    },
    async setDockVisibility(visible) {
      return invoke('plugin:app|set_dock_visibility', { visible: visible });
    },
    async fetchDataStoreIdentifiers() {
      return invoke('plugin:app|fetch_data_store_identifiers');
    },
    async removeDataStore(uuid) {
      return invoke('plugin:app|remove_data_store', { uuid: uuid });
    },
    // Registered under the snake-case name first; a module that does not
    // know it is asked once more under the camel-case name.
    async onBackButtonPress(handler) {
      const channel = new Channel(handler);
      const args = { event: 'back-button', handler: channel };
      try {
        await invoke('plugin:app|register_listener', args);
      } catch (error) {
        try {
          await invoke('plugin:app|registerListener', args);
        } catch (refusal) {
          // Nothing will ever deliver to it.
          window.__ZARVO_INTERNALS__.unregisterCallback(channel.id);
          throw refusal;
        }
      }
      return new PluginListener('app', 'back-button', channel.id);
    },
  };

  // Paths.  The directory codes are those the path module reads.
  const BaseDirectory = Object.freeze({
    Audio: 1,
    Cache: 2,
    Config: 3,
    Data: 4,
    LocalData: 5,
    Document: 6,
    Download: 7,
    Picture: 8,
    Public: 9,
    Video: 10,
    Resource: 11,
    Temp: 12,
    AppConfig: 13,
    AppData: 14,
    AppLocalData: 15,
    AppCache: 16,
    AppLog: 17,
    Desktop: 18,
    Executable: 19,
    Font: 20,
    Home: 21,
    Runtime: 22,
    Template: 23,
  });

  function resolveDirectory(directory, path) {
    return invoke('plugin:path|resolve_directory', { directory: directory, path: path });
  }

  function pathPlugin() {
    return internals.plugins.path;
  }

  const path = {
    BaseDirectory: BaseDirectory,
    sep() {
      return pathPlugin().sep;
    },
    delimiter() {
      return pathPlugin().delimiter;
    },
    async resolveResource(resourcePath) {
      return resolveDirectory(BaseDirectory.Resource, resourcePath);
    },
    async resolve() {
      return invoke('plugin:path|resolve', { paths: Array.from(arguments) });
    },
    async normalize(path) {
      return invoke('plugin:path|normalize', { path: path });
    },
    async join() {
      return invoke('plugin:path|join', { paths: Array.from(arguments) });
    },
    async dirname(path) {
      return invoke('plugin:path|dirname', { path: path });
    },
    async extname(path) {
      return invoke('plugin:path|extname', { path: path });
    },
    async basename(path, ext) {
      return invoke('plugin:path|basename', { path: path, ext: ext });
    },
    async isAbsolute(path) {
      return invoke('plugin:path|is_absolute', { path: path });
    },
  };

  // One function per directory: "audioDir", "appDataDir", ...
  for (const name of Object.keys(BaseDirectory)) {
    const code = BaseDirectory[name];
    path[name.charAt(0).toLowerCase() + name.slice(1) + 'Dir'] = function () {
      return resolveDirectory(code);
    };
  }

  // Tray icons, held by resource id.
  class TrayIcon extends Resource {
    constructor(rid, id) {
      super(rid);
      this.id = id;
    }

    static async new(options) {
      const handler = new Channel();
      const spec = Object.assign({}, options);
      if (typeof spec.action === 'function') {
        handler.onmessage = spec.action;
      }
      delete spec.action;
      if (spec.menu) {
        spec.menu = [spec.menu.rid, spec.menu.kind];
      }
      if ('icon' in spec) {
        spec.icon = transformImage(spec.icon);
      }
      const ref = await invoke('plugin:tray|new', { options: spec, handler: handler });
      return new TrayIcon(ref[0], ref[1]);
    }

    static async getById(id) {
      const rid = await invoke('plugin:tray|get_by_id', { id: id });
      return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
    }

    static async removeById(id) {
      return invoke('plugin:tray|remove_by_id', { id: id });
    }

    async setIcon(icon) {
      return invoke('plugin:tray|set_icon', { rid: this.rid, icon: transformImage(icon) });
    }

    async setMenu(menu) {
      return invoke('plugin:tray|set_menu', { rid: this.rid, menu: menu ? [menu.rid, menu.kind] : null });
    }

    async setTooltip(tooltip) {
      return invoke('plugin:tray|set_tooltip', { rid: this.rid, tooltip: tooltip });
    }

    async setTitle(title) {
      return invoke('plugin:tray|set_title', { rid: this.rid, title: title });
    }

    async setVisible(visible) {
      return invoke('plugin:tray|set_visible', { rid: this.rid, visible: visible });
    }

    async setTempDirPath(path) {
      return invoke('plugin:tray|set_temp_dir_path', { rid: this.rid, path: path });
    }

    async setIconAsTemplate(asTemplate) {
      return invoke('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate: asTemplate });
    }

    async setIconWithAsTemplate(icon, asTemplate) {
      return invoke('plugin:tray|set_icon_with_as_template', {
        rid: this.rid,
        icon: transformImage(icon),
        asTemplate: asTemplate,
      });
    }

    async setShowMenuOnLeftClick(onLeft) {
      return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft: onLeft });
    }
  }

  const tray = {
    TrayIcon: TrayIcon,
  };

  // Windows.  A Window is a handle by label; every command names its window.
  const UserAttentionType = Object.freeze({ Critical: 1, Informational: 2 });
  const ProgressBarStatus = Object.freeze({
    None: 'none',
    Normal: 'normal',
    Indeterminate: 'indeterminate',
    Paused: 'paused',
    Error: 'error',
  });

  class CloseRequestedEvent {
    #prevented = false;

    constructor(eventData) {
      this.event = eventData.event;
      this.id = eventData.id;
    }

    preventDefault() {
      this.#prevented = true;
    }

    isPreventDefault() {
      return this.#prevented;
    }
  }

  function windowCommand(name, label, args) {
    return invoke('plugin:window|' + name, Object.assign({ label: label }, args));
  }

  function monitorFrom(record) {
    if (record === null || record === undefined) {
      return null;
    }
    return {
      name: record.name,
      scaleFactor: record.scaleFactor,
      position: new PhysicalPosition(record.position),
      size: new PhysicalSize(record.size),
      workArea: {
        position: new PhysicalPosition(record.workArea.position),
        size: new PhysicalSize(record.workArea.size),
      },
    };
  }

  // Queries of a window: method name, command, and how the answer is read.
  const windowQueries = [
    ['scaleFactor', 'scale_factor'],
    ['innerPosition', 'inner_position', (p) => new PhysicalPosition(p)],
    ['outerPosition', 'outer_position', (p) => new PhysicalPosition(p)],
    ['innerSize', 'inner_size', (s) => new PhysicalSize(s)],
    ['outerSize', 'outer_size', (s) => new PhysicalSize(s)],
    ['isFullscreen', 'is_fullscreen'],
    ['isMinimized', 'is_minimized'],
    ['isMaximized', 'is_maximized'],
    ['isFocused', 'is_focused'],
    ['isDecorated', 'is_decorated'],
    ['isResizable', 'is_resizable'],
    ['isMaximizable', 'is_maximizable'],
    ['isMinimizable', 'is_minimizable'],
    ['isClosable', 'is_closable'],
    ['isVisible', 'is_visible'],
    ['isEnabled', 'is_enabled'],
    ['isAlwaysOnTop', 'is_always_on_top'],
    ['title', 'title'],
    ['theme', 'theme'],
    ['activityName', 'activity_name'],
    ['sceneIdentifier', 'scene_identifier'],
    ['center', 'center'],
    ['maximize', 'maximize'],
    ['unmaximize', 'unmaximize'],
    ['toggleMaximize', 'toggle_maximize'],
    ['minimize', 'minimize'],
    ['unminimize', 'unminimize'],
    ['show', 'show'],
    ['hide', 'hide'],
    ['close', 'close'],
    ['destroy', 'destroy'],
    ['setFocus', 'set_focus'],
    ['startDragging', 'start_dragging'],
  ];

  // Setters of a window: method name and command; the argument travels as
  // "value", its image forms and sizes as the commands take them.
  const windowSetters = [
    ['requestUserAttention', 'request_user_attention'],
    ['setResizable', 'set_resizable'],
    ['setEnabled', 'set_enabled'],
    ['setMaximizable', 'set_maximizable'],
    ['setMinimizable', 'set_minimizable'],
    ['setClosable', 'set_closable'],
    ['setTitle', 'set_title'],
    ['setDecorations', 'set_decorations'],
    ['setShadow', 'set_shadow'],
    ['setEffects', 'set_effects'],
    ['setAlwaysOnTop', 'set_always_on_top'],
    ['setAlwaysOnBottom', 'set_always_on_bottom'],
    ['setContentProtected', 'set_content_protected'],
    ['setSize', 'set_size', (s) => new Size(s)],
    ['setMinSize', 'set_min_size', (s) => (s ? new Size(s) : null)],
    ['setMaxSize', 'set_max_size', (s) => (s ? new Size(s) : null)],
    ['setSizeConstraints', 'set_size_constraints'],
    ['setPosition', 'set_position', (p) => new Position(p)],
    ['setFullscreen', 'set_fullscreen'],
    ['setSimpleFullscreen', 'set_simple_fullscreen'],
    ['setFocusable', 'set_focusable'],
    ['setIcon', 'set_icon', transformImage],
    ['setSkipTaskbar', 'set_skip_taskbar'],
    ['setCursorGrab', 'set_cursor_grab'],
    ['setCursorVisible', 'set_cursor_visible'],
    ['setCursorIcon', 'set_cursor_icon'],
    ['setCursorPosition', 'set_cursor_position', (p) => new Position(p)],
    ['setIgnoreCursorEvents', 'set_ignore_cursor_events'],
    ['startResizeDragging', 'start_resize_dragging'],
    ['setBadgeCount', 'set_badge_count'],
    ['setBadgeLabel', 'set_badge_label'],
    ['setOverlayIcon', 'set_overlay_icon', transformImage],
    ['setProgressBar', 'set_progress_bar'],
    ['setVisibleOnAllWorkspaces', 'set_visible_on_all_workspaces'],
    ['setTitleBarStyle', 'set_title_bar_style'],
    ['setTheme', 'set_theme'],
  ];

  // Events of a handle: listeners registered for its own target.
  function handleEvents(targetKind) {
    return {
      async listen(event, handler) {
        return listen(event, handler, { target: { kind: targetKind, label: this.label } });
      },
      async once(event, handler) {
        return once(event, handler, { target: { kind: targetKind, label: this.label } });
      },
      async emit(event, payload) {
        return emit(event, payload);
      },
      async emitTo(target, event, payload) {
        return emitTo(target, event, payload);
      },
      async onDragDropEvent(handler) {
        const kinds = [
          [EventName.DRAG_ENTER, 'enter'],
          [EventName.DRAG_OVER, 'over'],
          [EventName.DRAG_DROP, 'drop'],
          [EventName.DRAG_LEAVE, 'leave'],
        ];
        const stops = [];
        for (const [name, type] of kinds) {
          stops.push(
            await this.listen(name, function (eventData) {
              const payload = eventData.payload || {};
              const dragged = { type: type };
              if (payload.paths) {
                dragged.paths = payload.paths;
              }
              if (payload.position) {
                dragged.position = new PhysicalPosition(payload.position);
              }
              handler(Object.assign({}, eventData, { payload: dragged }));
            })
          );
        }
        return function () {
          return Promise.all(stops.map((stop) => stop()));
        };
      },
    };
  }

  const windowMethods = {
    async setBackgroundColor(color) {
      return windowCommand('set_background_color', this.label, { color: color });
    },
    async clearEffects() {
      return windowCommand('set_effects', this.label, { value: null });
    },
    async onResized(handler) {
      return this.listen(EventName.WINDOW_RESIZED, function (eventData) {
        handler(Object.assign({}, eventData, { payload: new PhysicalSize(eventData.payload) }));
      });
    },
    async onMoved(handler) {
      return this.listen(EventName.WINDOW_MOVED, function (eventData) {
        handler(Object.assign({}, eventData, { payload: new PhysicalPosition(eventData.payload) }));
      });
    },
    async onCloseRequested(handler) {
      const handle = this;
      return this.listen(EventName.WINDOW_CLOSE_REQUESTED, async function (eventData) {
        const request = new CloseRequestedEvent(eventData);
        await handler(request);
        if (!request.isPreventDefault()) {
          await handle.destroy();
        }
      });
    },
    async onFocusChanged(handler) {
      const stopFocus = await this.listen(EventName.WINDOW_FOCUS, function (eventData) {
        handler(Object.assign({}, eventData, { payload: true }));
      });
      const stopBlur = await this.listen(EventName.WINDOW_BLUR, function (eventData) {
        handler(Object.assign({}, eventData, { payload: false }));
      });
      return function () {
        return Promise.all([stopFocus(), stopBlur()]);
      };
    },
    async onScaleChanged(handler) {
      return this.listen(EventName.WINDOW_SCALE_FACTOR_CHANGED, function (eventData) {
        const payload = eventData.payload;
        handler(
          Object.assign({}, eventData, {
            payload: { scaleFactor: payload.scaleFactor, size: new PhysicalSize(payload.size) },
          })
        );
      });
    },
    async onThemeChanged(handler) {
      return this.listen(EventName.WINDOW_THEME_CHANGED, handler);
    },
  };

  for (const [method, command, read] of windowQueries) {
    windowMethods[method] = async function () {
      const answer = await windowCommand(command, this.label);
      return read ? read(answer) : answer;
    };
  }

  for (const [method, command, write] of windowSetters) {
    windowMethods[method] = async function (value) {
      return windowCommand(command, this.label, { value: write ? write(value) : value });
    };
  }

  class Window {
    constructor(label, options) {
      this.label = label;
      this.listeners = Object.create(null);
      const settings = options || {};
      if (!settings.skip) {
        const spec = Object.assign({}, settings, { label: label });
        if (spec.parent && typeof spec.parent === 'object') {
          spec.parent = spec.parent.label;
        }
        invoke('plugin:window|create', { options: spec }).then(
          () => this.emit('zarvo://created'),
          (error) => this.emit('zarvo://error', error)
        );
      }
    }

    static async getByLabel(label) {
      const labels = await invoke('plugin:window|get_all_windows');
      return labels.indexOf(label) === -1 ? null : new Window(label, { skip: true });
    }

    static getCurrent() {
      return getCurrentWindow();
    }

    static async getAll() {
      return getAllWindows();
    }

    static async getFocusedWindow() {
      for (const handle of await getAllWindows()) {
        if (await handle.isFocused()) {
          return handle;
        }
      }
      return null;
    }
  }

  Object.assign(Window.prototype, handleEvents('Window'), windowMethods);

  function getCurrentWindow() {
    return new Window(internals.metadata.currentWindow.label, { skip: true });
  }

  async function getAllWindows() {
    const labels = await invoke('plugin:window|get_all_windows');
    return labels.map((label) => new Window(label, { skip: true }));
  }

  async function currentMonitor() {
    return monitorFrom(await invoke('plugin:window|current_monitor'));
  }

  async function primaryMonitor() {
    return monitorFrom(await invoke('plugin:window|primary_monitor'));
  }

  async function monitorFromPoint(x, y) {
    return monitorFrom(await invoke('plugin:window|monitor_from_point', { x: x, y: y }));
  }

  async function availableMonitors() {
    const records = await invoke('plugin:window|available_monitors');
    return records.map(monitorFrom);
  }

  async function cursorPosition() {
    return new PhysicalPosition(await invoke('plugin:window|cursor_position'));
  }

  const windowModule = {
    CloseRequestedEvent: CloseRequestedEvent,
    LogicalPosition: LogicalPosition,
    LogicalSize: LogicalSize,
    PhysicalPosition: PhysicalPosition,
    PhysicalSize: PhysicalSize,
    ProgressBarStatus: ProgressBarStatus,
    UserAttentionType: UserAttentionType,
    Window: Window,
    availableMonitors: availableMonitors,
    currentMonitor: currentMonitor,
    cursorPosition: cursorPosition,
    getAllWindows: getAllWindows,
    getCurrentWindow: getCurrentWindow,
    monitorFromPoint: monitorFromPoint,
    primaryMonitor: primaryMonitor,
  };

  // Web views.  A Webview is a handle by label inside a window.
  function webviewCommand(name, label, args) {
    return invoke('plugin:webview|' + name, Object.assign({ label: label }, args));
  }

  const webviewMethods = {
    async position() {
      return new PhysicalPosition(await webviewCommand('webview_position', this.label));
    },
    async size() {
      return new PhysicalSize(await webviewCommand('webview_size', this.label));
    },
    async close() {
      return webviewCommand('webview_close', this.label);
    },
    async show() {
      return webviewCommand('webview_show', this.label);
    },
    async hide() {
      return webviewCommand('webview_hide', this.label);
    },
    async setFocus() {
      return webviewCommand('set_webview_focus', this.label);
    },
    async setSize(size) {
      return webviewCommand('set_webview_size', this.label, { value: new Size(size) });
    },
    async setPosition(position) {
      return webviewCommand('set_webview_position', this.label, { value: new Position(position) });
    },
    async setAutoResize(autoResize) {
      return webviewCommand('set_webview_auto_resize', this.label, { value: autoResize });
    },
    async setZoom(scaleFactor) {
      return webviewCommand('set_webview_zoom', this.label, { value: scaleFactor });
    },
    async setBackgroundColor(color) {
      return webviewCommand('set_webview_background_color', this.label, { color: color });
    },
    async reparent(window) {
      return webviewCommand('reparent', this.label, {
        window: typeof window === 'string' ? window : window.label,
      });
    },
    async clearAllBrowsingData() {
      return webviewCommand('clear_all_browsing_data', this.label);
    },
    async print() {
      return webviewCommand('print', this.label);
    },
  };

  class Webview {
    constructor(window, label, options) {
      this.window = window;
      this.label = label;
      this.listeners = Object.create(null);
      const settings = options || {};
      if (!settings.skip) {
        invoke('plugin:webview|create_webview', {
          windowLabel: window.label,
          options: Object.assign({}, settings, { label: label }),
        }).then(
          () => this.emit('zarvo://created'),
          (error) => this.emit('zarvo://error', error)
        );
      }
    }

    static getCurrent() {
      return getCurrentWebview();
    }

    static async getAll() {
      return getAllWebviews();
    }

    static async getByLabel(label) {
      const all = await getAllWebviews();
      return all.find((view) => view.label === label) || null;
    }
  }

  Object.assign(Webview.prototype, handleEvents('Webview'), webviewMethods);

  function getCurrentWebview() {
    const metadata = internals.metadata;
    return new Webview(new Window(metadata.currentWindow.label, { skip: true }), metadata.currentWebview.label, {
      skip: true,
    });
  }

  async function getAllWebviews() {
    const refs = await invoke('plugin:webview|get_all_webviews');
    return refs.map((ref) => new Webview(new Window(ref.windowLabel, { skip: true }), ref.label, { skip: true }));
  }

  const webview = {
    Webview: Webview,
    getAllWebviews: getAllWebviews,
    getCurrentWebview: getCurrentWebview,
  };

  // A window whose content is one web view of the same label: the window's
  // commands and the web view's, one handle.
  class WebviewWindow {
    constructor(label, options) {
      this.label = label;
      this.window = this;
      this.listeners = Object.create(null);
      const settings = options || {};
      if (!settings.skip) {
        const spec = Object.assign({}, settings, { label: label });
        if (spec.parent && typeof spec.parent === 'object') {
          spec.parent = spec.parent.label;
        }
        invoke('plugin:webview|create_webview_window', { options: spec }).then(
          () => this.emit('zarvo://created'),
          (error) => this.emit('zarvo://error', error)
        );
      }
    }

    static getCurrent() {
      return getCurrentWebviewWindow();
    }

    static async getAll() {
      return getAllWebviewWindows();
    }

    static async getByLabel(label) {
      const all = await getAllWebviewWindows();
      return all.find((handle) => handle.label === label) || null;
    }
  }

  Object.assign(WebviewWindow.prototype, windowMethods, webviewMethods, handleEvents('WebviewWindow'));
  // Both sets have these: the window's commands serve a window-with-view.
  for (const name of ['close', 'show', 'hide', 'setFocus', 'setBackgroundColor']) {
    WebviewWindow.prototype[name] = windowMethods[name];
  }

  function getCurrentWebviewWindow() {
    return new WebviewWindow(internals.metadata.currentWebview.label, { skip: true });
  }

  async function getAllWebviewWindows() {
    const refs = await invoke('plugin:webview|get_all_webviews');
    return refs.map((ref) => new WebviewWindow(ref.label, { skip: true }));
  }

  const webviewWindow = {
    WebviewWindow: WebviewWindow,
    getAllWebviewWindows: getAllWebviewWindows,
    getCurrentWebviewWindow: getCurrentWebviewWindow,
  };

  return {
    app: app,
    core: core,
    dpi: dpi,
    event: event,
    image: image,
    menu: menu,
    mocks: {},
    path: path,
    tray: tray,
    webview: webview,
    webviewWindow: webviewWindow,
    window: windowModule,
  };
})();
window.__ZARVO__ = __ZARVO_IIFE__;
