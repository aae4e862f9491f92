// A small application on the framework layer, driven by runtime_gui_tests
// through ZARVO_TEST_MODE.  It reports what it saw as JSON lines on stdout
// (or into ZARVO_TEST_RECORD) and ends like the real shell does.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/app_builder.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/process_prelude.hpp"
#include "shell/core/restart.hpp"
#include "shell/main_window.hpp"
#include "shell/webview.hpp"

namespace {

using nlohmann::json;
using namespace zarvo;

// A variable set to an empty string counts as set, so the fallback is not used for it.
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// The lock keeps lines whole when threads report together. stdout is a file in these tests and so
// is buffered in blocks; without the flush, lines would be lost when the process ends without the
// usual exit handling.
void report(const json& line) {
  static std::mutex m;
  std::lock_guard lock(m);
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

void append_record(const json& line) {
  // Opened for appending, so a second start adds a line and does not hide the first; the restart
  // tests count the lines.
  std::ofstream out(env_or("ZARVO_TEST_RECORD", "/dev/null"), std::ios::app);
  out << line.dump() << "\n";
}

// The restarted program: what it was started as.
int record_mode(int argc, char** argv) {
  json args = json::array();
  // Starts at 1 because the program's own path is recorded separately, resolved through /proc.
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  append_record({{"exe", std::filesystem::canonical("/proc/self/exe").string()}, {"args", args}});
  return 0;
}

// What the prelude settled before main.
int prelude_mode() {
  json fds = json::array();
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    // The link names what the descriptor is open on. The error_code form does not throw, and a
    // failed read is recorded as closed.
    auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    fds.push_back(ec ? "closed" : target.string());
  }
  struct sigaction pipe_action{};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  // Goes to the record file because stdout itself is under test here and may lead to /dev/null.
  append_record({{"fds", fds},
                 {"sigpipe_ignored", pipe_action.sa_handler == SIG_IGN},
                 {"ssl_cert_file", env_or("SSL_CERT_FILE", "")},
                 {"ssl_cert_dir", env_or("SSL_CERT_DIR", "")}});
  return 0;
}

// Sees the registry's hooks; can be told to fail its set-up, or to throw
// something that is no standard exception from it.
class ProbePlugin : public Module {
 public:
  enum class Setup { succeeds, fails, throws };
  explicit ProbePlugin(Setup setup) : setup_(setup) {}
  std::string_view name() const override { return "probe"; }
  std::expected<void, std::string> setup(ShellHandle&, const json& settings) override {
    report({{"probe_setup", settings}});
    if (setup_ == Setup::fails) return std::unexpected(std::string("nope"));
    // An int, so a handler for std::exception alone would let it through.
    if (setup_ == Setup::throws) throw 7;
    return {};
  }
  // Other kinds of event are ignored. The tests take a missing ready line as proof that the start
  // never finished.
  void on_run_event(ShellHandle&, const RunEvent& event) override {
    if (event.kind == RunEventKind::ready) report({{"run_event", "ready"}});
    if (event.kind == RunEventKind::exit) report({{"run_event", "exit"}});
  }
  void on_page_load(const WebviewRef& view, std::string_view url, PageLoadPhase phase) override {
    if (phase != PageLoadPhase::finished || !on_finished) return;
    // Moved out and cleared before the call, because the callback may install the next
    // on_finished, as the side-button check does; clearing afterwards would erase it. The explicit
    // null is needed since a moved-from std::function has no specified content.
    auto fn = std::move(on_finished);
    on_finished = nullptr;
    fn(view, std::string(url));
  }
  std::function<void(const WebviewRef&, std::string)> on_finished;

 private:
  Setup setup_;
};

ShellContext tiny_context(const std::string& label, const std::string& url) {
  ShellContext context;
  context.config.identifier = "com.example.zarvo-runtime-test";
  context.config.product_name = "Runtime Test";
  WindowSpec window;
  window.label = label;
  window.url = {WindowUrl::Kind::external, url};
  window.title = "Runtime Test";
  window.width = 640;
  window.height = 480;
  window.min_width = 200;
  window.min_height = 200;
  window.background_color = Rgba8{18, 18, 18, 255};
  context.config.windows.push_back(window);
  // The key has to match the name ProbePlugin returns; the plug-in reports the value back as
  // probe_setup.
  context.config.plugin_settings["probe"] = json{{"k", 1}};
  // Four bytes a pixel, so 2 x 2 pixels take 16. Static storage keeps them alive however long the
  // icon is used.
  static const std::uint8_t icon_pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
  context.window_icon = AppIcon{icon_pixels, 2, 2};
  context.assets = std::make_unique<AssetTable>();
  context.permission_table = std::make_unique<PermissionTable>();
  return context;
}

// Reads a value from the page with the engine's own evaluation.
void read_page(WebKitWebView* view, const char* script, std::function<void(std::string)> done) {
  // The evaluation ends after this function has returned, and the C callback carries a single
  // pointer, so the function is moved to the heap. The callback takes it back into a unique_ptr,
  // which frees it on every path.
  auto* heap = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> fn(static_cast<std::function<void(std::string)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Stays in place when the evaluation fails. It is not valid JSON, so callers that parse
        // the answer get a discarded value. Results arrive as strings, which is why scripts that
        // return arrays use JSON.stringify.
        std::string text = "error";
        if (value) {
          gchar* s = jsc_value_to_string(value);
          text = s;
          g_free(s);
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        (*fn)(text);
      },
      heap);
}

// Side-button events as GDK delivers them: for a second press in quick
// succession, the press and then its "double" event.
void send_side_button(WebKitWebView* view, unsigned button,
                      std::initializer_list<std::pair<GdkEventType, guint32>> events) {
  for (auto [type, time] : events) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops the event's hold on its window, so the event needs a reference of its
    // own.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    event->button.button = button;
    event->button.x = 20;
    event->button.y = 20;
    // The times are given, not measured, so a double press needs no real waiting.
    event->button.time = time;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(view)));
    // A new event has no device; the seat's pointer fills in for the mouse that would have sent
    // it.
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    // The widget's handlers run before this returns, so events are delivered in list order and
    // each can be freed at once.
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
  }
}

// Both addresses are also compared with the view's URI as they are written, so a change must be
// one the engine hands back unaltered.
const char* const page_a = "data:text/html,<title>a</title><p>page a</p>";
const char* const page_b = "data:text/html,<title>b</title><p style='height:500px'>page b</p>";

// Page a, then page b; the back button with the page preventing the default
// (nothing moves), then without (the view goes back to page a).
void run_side_button_check(const ShellHandle& handle, const std::shared_ptr<ProbePlugin>& probe) {
  // The function holds probe while probe holds the function; on_page_load moves it out before the
  // call, which ends the cycle.
  probe->on_finished = [handle, probe](const WebviewRef& ref, std::string) {
    WebviewRef impl = ref;
    // Installed before page b is loaded, so its finish cannot be missed.
    probe->on_finished = [handle, impl](const WebviewRef&, std::string url) {
      report({{"on_page_b", url == page_b}});
      // Only mouseup is prevented, while mousedown is just logged. __prevent is read at event
      // time, so clearing it later changes the same listener. The closing 1 gives the evaluation a
      // plain value to return.
      const char* listen =
          "window.__seen = []; window.__prevent = true;"
          "addEventListener('mousedown', e => __seen.push('down:' + e.button + ':' + e.buttons + ':' + e.detail));"
          "addEventListener('mouseup', e => { __seen.push('up:' + e.button + ':' + e.buttons + ':' + e.detail);"
          "  if (__prevent) e.preventDefault(); }); 1";
      read_page(impl->native(), listen, [handle, impl](std::string) {
        // A double press: one mousedown for each press.
        send_side_button(impl->native(), 8,
                         {{GDK_BUTTON_PRESS, 1000}, {GDK_BUTTON_RELEASE, 1010}, {GDK_BUTTON_PRESS, 1100},
                          {GDK_2BUTTON_PRESS, 1100}, {GDK_BUTTON_RELEASE, 1110}});
        read_page(impl->native(), "JSON.stringify(window.__seen)", [handle, impl](std::string seen) {
          report({{"seen", json::parse(seen, nullptr, false)}, {"url_after_prevented", impl->current_url()}});
          // Connected after the prevented round has been reported, so it watches the second one.
          // The handler is a plain C function and captures nothing. Destroying the toplevel closes
          // the main window and lets the run end.
          g_signal_connect(impl->native(), "notify::uri", G_CALLBACK(+[](GObject* view, GParamSpec*, gpointer) {
                             const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
                             // URI changes that lead anywhere but page a are ignored.
                             if (g_strcmp0(uri, page_a) != 0) return;
                             report({{"went_back", true}});
                             gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                           }),
                           nullptr);
          read_page(impl->native(), "window.__prevent = false; 1",
                    [impl](std::string) {
                      // Sent from the callback, so the page has already cleared __prevent. 5000 is
                      // 3900 ms after the last press and begins a new series.
                      send_side_button(impl->native(), 8, {{GDK_BUTTON_PRESS, 5000}, {GDK_BUTTON_RELEASE, 5010}});
                    });
        });
      });
    };
    webkit_web_view_load_uri(impl->native(), page_b);
  };
}

int window_mode(const std::string& mode) {
  const std::string page = mode == "side-buttons" ? page_a : "data:text/html,<!doctype html><title>runtime</title><p>hello</p>";
  // The space makes the label invalid; the other modes use main, the name the set-up hook looks
  // up.
  std::string label = mode == "bad-label" ? "bad label" : "main";
  auto probe = std::make_shared<ProbePlugin>(mode == "bad-plugin"       ? ProbePlugin::Setup::fails
                                             : mode == "throwing-plugin" ? ProbePlugin::Setup::throws
                                                                         : ProbePlugin::Setup::succeeds);
  auto builder = AppBuilder::default_builder();
  builder.plugin(probe);

  // The window and its webview are expected to exist when this runs, and the registered line
  // records whether they do. The window's properties are reported before the mode is looked at, so
  // modes that fail here still print them.
  builder.setup([probe, mode](ShellApp& app) -> std::expected<void, std::string> {
    ShellHandle handle = app.handle();
    AppManager& manager = handle.manager();
    report({{"registered", {manager.windows().contains("main"), manager.webviews().contains("main")}}});
    auto view = manager.webviews().find("main");
    if (auto window = manager.windows().find("main")) {
      GtkWindow* w = window->native();
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      // Channels are fractions of 1: 18 is held as about 0.0706 and must be rounded back to 18,
      // since truncating could give 17.
      GdkRGBA bg{};
      webkit_web_view_get_background_color(view->native(), &bg);
      // GTK keeps ownership of the icon, so it is not released here.
      GdkPixbuf* icon = gtk_window_get_icon(w);
      report({{"window",
               {{"size", {width, height}},
                {"scale", gtk_widget_get_scale_factor(GTK_WIDGET(w))},
                {"title", gtk_window_get_title(w)},
                {"icon", icon ? json{gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon)} : json(nullptr)},
                {"view_background", {std::lround(bg.red * 255), std::lround(bg.green * 255), std::lround(bg.blue * 255), std::lround(bg.alpha * 255)}}}}});
    }
    if (mode == "automation") return {};  // stays open for the WebDriver session
    if (mode == "throwing-hook") throw 7;  // not a standard exception
    if (mode == "side-buttons") {
      run_side_button_check(handle, probe);
      return {};
    }
    if (mode == "theme") {
      // The portal's answer at window creation, then the change it signals.
      GtkSettings* settings = gtk_settings_get_default();
      // g_object_get writes a whole gboolean, which is as wide as an int; a C++ bool would be
      // overrun.
      gboolean dark = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
      report({{"dark_at_start", dark == TRUE}});
      // &manager is the address of the AppManager itself, not of the local reference, so it
      // remains usable after this hook returns for as long as the manager lives.
      g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                       G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                         gboolean now = FALSE;
                         g_object_get(object, "gtk-application-prefer-dark-theme", &now, nullptr);
                         report({{"dark_after_change", now == TRUE}});
                         auto* manager = static_cast<AppManager*>(data);
                         if (auto window = manager->windows().find("main"))
                           if (window->native()) gtk_widget_destroy(GTK_WIDGET(window->native()));
                       }),
                       &manager);
      return {};
    }
    if (mode == "restart") {
      // The environment passes to the new process as it is now.
      setenv("ZARVO_TEST_MODE", "record", 1);
      // The mode was changed before this thread starts, so the restart cannot pick up the old one.
      // With the mode at record, the new process writes its line and ends without restarting
      // again.
      handle.spawn([handle] { handle.request_restart(); });
      return {};
    }
    // Evaluated before the first commit: held, then run in order.
    view->eval("window.__order = (window.__order || []).concat('m1');");
    // Unlike m1 this has no fallback for a missing array, so running it first would throw in the
    // page and lose m2, unless a worker's script had made the array.
    view->eval("window.__order = window.__order.concat('m2');");
    // view is captured by value, so the worker holds its own reference to the webview.
    handle.spawn([view] {
      view->eval("window.__order = (window.__order || []).concat('w1');");
      view->eval("window.__order = window.__order.concat('w2');");
    });
    probe->on_finished = [handle](const WebviewRef& ref, std::string url) {
      report({{"finished_url", url}, {"current_url", ref->current_url()}});
      WebviewRef impl = ref;
      // All three values come in one round trip. If the internals are missing, the last element
      // becomes null, so the array still has three entries and parsed[2] exists.
      read_page(impl->native(), "JSON.stringify([window.__order, window.isZarvo === true, window.__ZARVO_INTERNALS__ && window.__ZARVO_INTERNALS__.metadata])", [handle, ref, impl](std::string seen) {
        json parsed = json::parse(seen, nullptr, false);
        // An answer that cannot be parsed is reported as null, which fails the test's check for an
        // array.
        report({{"order", parsed.is_array() ? parsed[0] : json(nullptr)}});
        report({{"bridge", parsed.is_array() ? json{parsed[1], parsed[2]} : json(nullptr)}});
        // A same-document navigation moves the current URL along; the
        // second round trip lets the URI change reach this side first.
        read_page(impl->native(), "location.hash = 'frag'; 1", [handle, ref, impl](std::string) {
          read_page(impl->native(), "location.href", [handle, ref](std::string href) {
            report({{"after_hash", {{"href", href}, {"current_url", ref->current_url()}}}});
            // A close request as the window manager sends it: no page took
            // closing over, so the window goes and with it the run.
            if (auto window = handle.manager().windows().find("main"))
              gtk_window_close(window->native());
          });
        });
      });
    };
    return {};
  });

  // build takes the builder as an rvalue, so it is used up here. A failure comes back as text, and
  // the caller's prefix is added when it is printed.
  auto app = std::move(builder).build(tiny_context(label, page));
  if (!app) {
    std::fprintf(stderr, "error while running runtime test: %s\n", app.error().c_str());
    // As the shell does: the loop's listener threads are live, so no static
    // destructors may run.
    zarvo::end_process(101);
  }
  std::move(*app).run();
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = env_or("ZARVO_TEST_MODE", "window");
  // These two modes return before anything touches GTK, so they need no display.
  if (mode == "record") return record_mode(argc, argv);
  if (mode == "prelude") return prelude_mode();
  if (mode == "off-main") {
    // Building on another thread is refused.
    int status = 0;
    // Joined before status is read, so the reference capture stays valid and needs no lock.
    std::thread([&] { status = window_mode("window"); }).join();
    return status;
  }
  return window_mode(mode);
}
