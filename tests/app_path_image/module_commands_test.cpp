// The application, path, resources and image modules through the rig: each
// call handled on the main thread and answered through its reply slot.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "modules/app_module.hpp"
#include "modules/image_module.hpp"
#include "modules/path_module.hpp"
#include "modules/resources_module.hpp"
#include "module_scripts_js.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/image_record.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using test_rig::Answer;

// Sends commands to the app, path, image and resources modules and compares the replies, error
// texts included. The context made here fixes the identifier, name and version that the expected
// answers are built from. The fixture puts two views in one window and sends from the first unless
// a test names another, which shows whose resource table a command searches. An id returned by
// "new" is carried on to "size", "rgba" and "close", so the order of those calls matters.
ShellContext identity_context() {
  ShellConfig config;
  config.identifier = "com.ferrowind.desktop";
  auto context = test_rig::test_context(std::move(config));
  context.package_identity.name = "Ferrowind";
  context.package_identity.version = SemVer::parse("0.1.1").value();
  return context;
}

// The rig is declared before the views because members are initialised in declaration order and
// both views come from it. GoogleTest builds a new fixture for each test, so resource tables do
// not carry over from one test to the next.
class ModuleCommands : public ::testing::Test {
 protected:
  ModuleCommands()
      : rig(identity_context()), main(rig.add_view("main", "main")), side(rig.add_view("side", "main")) {}

  // An empty answer means the module does not know the command. That fails the test here, but
  // Answer::none() is returned so that the remaining rows still run. Tests that expect an unknown
  // command use rig.call directly.
  Answer call(Module& module, const std::string& command, const json& body, const WebviewRef& from = nullptr) {
    auto answer = rig.call(module, from ? from : main, command, body);
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer::none());
  }

  // Replies are compared as JSON text, so a string is expected with its quotes and without extra
  // spaces.
  static Answer ok(const json& value) { return Answer::ok(value.dump()); }
  static Answer error(const std::string& text) { return Answer::error(text); }

  test_rig::ModuleRig rig;
  std::shared_ptr<test_rig::RecordingView> main, side;
  std::shared_ptr<Module> app = make_app_module(), path = make_path_module(), image = make_image_module(),
                          resources = make_resources_module();
};

TEST_F(ModuleCommands, ApplicationIdentity) {
  EXPECT_EQ(app->name(), "app");
  const struct {
    const char* command;
    json answer;
  } cases[] = {
      {"name", "Ferrowind"},
      {"version", "0.1.1"},
      {"identifier", "com.ferrowind.desktop"},
      {"zarvo_version", "2.11.5"},
      {"supports_multiple_windows", true},
      {"bundle_type", "appimage"},  // the marker this build carries
  };
  for (const auto& c : cases) EXPECT_EQ(call(*app, c.command, json::object()), ok(c.answer)) << c.command;
  // Left to the bridge's "Command {} not found".
  for (const char* command : {"register_listener", "remove_listener", "app_show"})
    EXPECT_EQ(rig.call(*app, main, command, json::object()), std::nullopt) << command;
}

TEST_F(ModuleCommands, PathArgumentsAndTheirErrors) {
  EXPECT_EQ(path->name(), "path");
  // The same tail follows any number outside 1 to 23, whether it is zero, negative, or too large
  // for 16 bits. A string is refused earlier, by type, with a different message.
  const std::string range = "expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
                            "21, 22, 23";
  const struct {
    const char* command;
    const char* body;
    Answer answer;
  } cases[] = {
      {"resolve_directory", R"({"directory":24})",
       error("invalid args `directory` for command `resolve_directory`: invalid value: 24, " + range)},
      {"resolve_directory", R"({"directory":0})",
       error("invalid args `directory` for command `resolve_directory`: invalid value: 0, " + range)},
      {"resolve_directory", R"({"directory":-1})",
       error("invalid args `directory` for command `resolve_directory`: invalid value: -1, " + range)},
      {"resolve_directory", R"({"directory":70000})",
       error("invalid args `directory` for command `resolve_directory`: invalid value: 70000, " + range)},
      {"resolve_directory", R"({"directory":18446744073709551615})",
       error("invalid args `directory` for command `resolve_directory`: invalid value: 18446744073709551615, " + range)},
      {"resolve_directory", R"({"directory":"3"})",
       error("invalid args `directory` for command `resolve_directory`: invalid type: string \"3\", expected u16")},
      {"resolve_directory", R"({})",
       error("invalid args `directory` for command `resolve_directory`: command resolve_directory missing required "
             "key directory")},
      {"resolve_directory", R"({"directory":12,"path":5})",
       error("invalid args `path` for command `resolve_directory`: invalid type: integer `5`, expected a string")},
      {"join", R"({"paths":["a",1]})",
       error("invalid args `paths` for command `join`: invalid type: integer `1`, expected a string")},
      {"join", R"({"paths":["a","..","b/"]})", ok("b")},
      {"normalize", R"({"path":"/"})", ok("//")},
      {"dirname", R"({"path":"/"})", error("path does not have a parent")},
      {"extname", R"({"path":"a.tar.gz"})", ok("gz")},
      {"basename", R"({"path":"/a/b.txt","ext":".txt"})", ok("b")},
      {"basename", R"({"path":"/a/b.txt","ext":null})", ok("b.txt")},
      {"basename", R"({"path":".."})", error("path does not have a basename")},
      {"is_absolute", R"({"path":"/x"})", ok(true)},
      {"resolve", R"({"paths":["/a","b","..","c"]})", ok("/a/c")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(*path, c.command, json::parse(c.body)), c.answer) << c.command << c.body;
}

TEST_F(ModuleCommands, ResolveIsBasedOnTheWorkingDirectory) {
  // Read at run time, since the test program may be started from any directory. The "." in "./y"
  // leaves no trace in the result.
  auto cwd = std::filesystem::current_path().string();
  EXPECT_EQ(call(*path, "resolve", json::parse(R"({"paths":["x","./y"]})")), ok(cwd + "/x/y"));
}

// Sets one environment variable for the test's duration.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before the variable is changed, because setenv and
    // unsetenv may invalidate the pointer that getenv returned. A null value means the variable is
    // to be absent during the test.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // old_ tells a variable that was empty from one that was absent: the first is set back to "",
  // the second is removed.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object. The tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(ModuleCommands, ResolveDirectoryAppendsThePathAndKeepsResourcePathsInside) {
  // These have to be in place before the calls below. With XDG_DATA_HOME absent, code 14 falls
  // back to /home/u/.local/share, and with XDG_RUNTIME_DIR absent, code 22 has nothing to name.
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // LaunchEnv's APPDIR names the resource directory when nothing beside the
  // test program does.
  rig.manager->state().manage(std::make_shared<LaunchEnv>(LaunchEnv{{}, std::nullopt, "/mnt/app"}));
  // Code 14 takes the path as it is, so "../x" stays and an absolute path replaces the base. Code
  // 11 rewrites it first: "../../etc" becomes "_up_/_up_/etc" and "/etc/hosts" goes below
  // "_root_". Without a base, code 22 gives the same error with or without a path.
  const struct {
    const char* body;
    Answer answer;
  } cases[] = {
      {R"({"directory":14})", ok("/home/u/.local/share/com.ferrowind.desktop")},
      {R"({"directory":17})", ok("/home/u/.local/share/com.ferrowind.desktop/logs")},
      {R"({"directory":14,"path":"../x"})", ok("/home/u/.local/share/com.ferrowind.desktop/../x")},
      {R"({"directory":14,"path":"/etc/hosts"})", ok("/etc/hosts")},
      {R"({"directory":11})", ok("/mnt/app/usr/lib/Ferrowind")},
      {R"({"directory":11,"path":"../../etc"})", ok("/mnt/app/usr/lib/Ferrowind/_up_/_up_/etc")},
      {R"({"directory":11,"path":"/etc/hosts"})", ok("/mnt/app/usr/lib/Ferrowind/_root_/etc/hosts")},
      {R"({"directory":22})", error("unknown path")},
      {R"({"directory":22,"path":"x"})", error("unknown path")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(*path, "resolve_directory", json::parse(c.body)), c.answer) << c.body;
}

TEST_F(ModuleCommands, PathPageScriptDefinesTheSeparators) {
  auto script = path->page_init_script();
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, std::string(path_internals_js));
  // The comparison above would still pass if the script constant itself changed, so the values
  // pages depend on are looked for separately.
  EXPECT_NE(script->find("sep: '/'"), std::string::npos);
  EXPECT_NE(script->find("delimiter: ':'"), std::string::npos);
}

TEST_F(ModuleCommands, ImageNewSizeRgbaCloseInTheCallingViewsTable) {
  auto made = call(*image, "new", json::parse(R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})"));
  // Stops the test here on any other kind of reply, since the next line needs JSON that holds an
  // id.
  ASSERT_EQ(made.kind, BridgeReply::Kind::ok_json);
  const auto rid = json::parse(made.json).get<ResourceId>();
  // Looks straight into the calling view's own table, which proves where the image was put and not
  // just that some table has it.
  EXPECT_NE(main->resources().find_as<const ImageRecord>(rid), nullptr);

  // Written as text because a json object sorts its keys and would put height before width.
  EXPECT_EQ(call(*image, "size", {{"rid", rid}}), Answer::ok(R"({"width":2,"height":1})"));
  EXPECT_EQ(call(*image, "rgba", {{"rid", rid}}), ok(json::array({1, 2, 3, 4, 5, 6, 7, 8})));
  const auto invalid = error("The resource id " + std::to_string(rid) + " is invalid.");
  // Another view of the same window does not see it.
  EXPECT_EQ(call(*image, "size", {{"rid", rid}}, side), invalid);
  // A refused close must leave the entry alone; the close from the owning view right after it
  // still succeeds.
  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}, side), invalid);

  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}), ok(nullptr));
  EXPECT_EQ(call(*image, "size", {{"rid", rid}}), invalid);
  EXPECT_EQ(call(*image, "rgba", {{"rid", rid}}), invalid);
  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}), invalid);
}

TEST_F(ModuleCommands, ImageNewStoresTooFewBytesUncheckedAndReadsItsArgumentsInOrder) {
  // One byte for a 100 by 100 image is accepted, and "size" repeats the numbers given instead of
  // working them out from the bytes.
  auto made = call(*image, "new", json::parse(R"({"rgba":[1],"width":100,"height":100})"));
  ASSERT_EQ(made.kind, BridgeReply::Kind::ok_json);
  EXPECT_EQ(call(*image, "size", {{"rid", json::parse(made.json)}}), Answer::ok(R"({"width":100,"height":100})"));
  // Several bodies have more than one thing wrong, and the first argument in the order rgba,
  // width, height decides the message. {"width":1} lacks both rgba and height but is told about
  // rgba; with rgba present, width -1 is reported before the missing height.
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"rgba":[256],"width":1,"height":1})",
       "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
      {R"({"width":1})", "invalid args `rgba` for command `new`: command new missing required key rgba"},
      {R"({"rgba":[],"width":-1})", "invalid args `width` for command `new`: invalid value: integer `-1`, expected u32"},
      {R"({"rgba":[],"width":1})", "invalid args `height` for command `new`: command new missing required key height"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(*image, "new", json::parse(c.body)), error(c.error)) << c.body;
  // The one entry is the image made at the start, so none of the failed calls left anything in the
  // table.
  EXPECT_EQ(main->resources().size(), 1u);
}

TEST_F(ModuleCommands, ImageOfAnotherKindUnderTheIdIsInvalid) {
  // The id exists but names something that is not an image, and the reply is the same as for an id
  // that was never given out.
  struct Other final : PageResource {};
  auto rid = main->resources().add(std::make_shared<Other>());
  EXPECT_EQ(call(*image, "size", {{"rid", rid}}), error("The resource id " + std::to_string(rid) + " is invalid."));
}

TEST_F(ModuleCommands, FromBytesAndFromPathFailWithoutReadingArguments) {
  // The bodies range from empty to wrongly typed. If the arguments were read first, the empty one
  // would be answered with a missing key instead.
  for (const char* body : {R"({})", R"({"path":"/dev/zero"})", R"({"bytes":"not bytes"})"}) {
    EXPECT_EQ(call(*image, "from_path", json::parse(body)), error(from_path_unsupported));
    EXPECT_EQ(call(*image, "from_bytes", json::parse(body)), error(from_bytes_unsupported));
  }
  EXPECT_EQ(call(*image, "from_path", Bytes{1, 2}), error(from_path_unsupported));
}

TEST_F(ModuleCommands, CloseLooksInTheViewThenTheWindowThenTheApplication) {
  struct Thing final : PageResource {};
  // Both views belong to this window, so its table is the second place searched for either of
  // them.
  auto window = rig.manager->windows().find("main");
  auto in_window = window->resources().add(std::make_shared<Thing>());
  auto in_app = rig.manager->resources().add(std::make_shared<Thing>());
  // Sent from the first view, whose own table does not hold the id. The size check after it shows
  // that the entry left the window's table.
  EXPECT_EQ(call(*resources, "close", {{"rid", in_window}}), ok(nullptr));
  EXPECT_EQ(window->resources().size(), 0u);
  // Neither the side view nor its window has this id, so the search goes on to the application's
  // table.
  EXPECT_EQ(call(*resources, "close", {{"rid", in_app}}, side), ok(nullptr));
  EXPECT_EQ(rig.manager->resources().size(), 0u);
  EXPECT_EQ(call(*resources, "close", json::object()),
            error("invalid args `rid` for command `close`: command close missing required key rid"));
}

}  // namespace
}  // namespace zarvo
