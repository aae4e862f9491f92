// The event module's commands from a page.  Input: the command, a line
// feed, then the call's JSON body.
#include <string>

#include "fuzz_input.hpp"
#include "modules/event_module.hpp"
#include "shell/base/json_text.hpp"
#include "tests/support/module_rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  const std::string command(fuzz::take_line(rest));
  auto body = zarvo::parse_page_json(rest);
  if (!body) return 0;
  // A rig of its own per input: listeners do not pile up across inputs.
  zarvo::test_rig::ModuleRig rig;
  auto module = zarvo::make_event_module();
  auto view = rig.add_view("main", "main");
  (void)rig.call(*module, view, command, std::move(*body));
  return 0;
}
