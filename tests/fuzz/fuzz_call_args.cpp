// The argument reader: the input is a call's JSON body, read with keys of
// every reader type.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "shell/base/json_text.hpp"
#include "shell/core/call_args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto body = zarvo::parse_page_json(fuzz::as_text(data, size));
  if (!body) return 0;
  zarvo::ModuleCall call{nullptr, "fuzz", std::move(*body), {}, std::nullopt, nullptr};
  using zarvo::Arg;
  using zarvo::OptionalArg;
  (void)zarvo::read_args(call, Arg<std::string>{"event"}, OptionalArg<nlohmann::json>{"payload"},
                         Arg<std::uint32_t>{"handler"});
  (void)zarvo::read_args(call, OptionalArg<bool>{"flag"}, OptionalArg<std::int64_t>{"n"},
                         OptionalArg<double>{"x"}, OptionalArg<std::vector<std::string>>{"list"},
                         OptionalArg<std::map<std::string, std::uint8_t>>{"map"});
  return 0;
}
