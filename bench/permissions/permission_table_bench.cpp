// Building the shell's permission table (every pattern parse) and deciding
// one admitted and one refused call.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "context/permission_grants.hpp"

namespace {

constexpr std::string_view origin = "https://ferrowind.example";

const zarvo::PermissionTable& table() {
  static const auto built = ferrowind::build_permission_table(origin);
  if (!built) throw std::runtime_error(built.error());
  return **built;
}

void BuildPermissionTable(benchmark::State& state) {
  for (auto _ : state) {
    auto built = ferrowind::build_permission_table(origin);
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BuildPermissionTable)->Unit(benchmark::kMicrosecond);

// One decision; an empty page URL stands for a local caller.
void Decide(benchmark::State& state, std::string_view key, std::string_view page_url) {
  const auto caller =
      page_url.empty() ? zarvo::CallOrigin::local() : zarvo::CallOrigin::remote(std::string(page_url));
  for (auto _ : state) {
    auto grants = table().decide_call(key, "main", "main", caller);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK_CAPTURE(Decide, admitted_remote, "plugin:window|show", "https://ferrowind.example/app/settings?tab=2");
BENCHMARK_CAPTURE(Decide, admitted_local, "plugin:window|show", "");
BENCHMARK_CAPTURE(Decide, refused_key, "plugin:window|close", "https://ferrowind.example/app/settings?tab=2");
BENCHMARK_CAPTURE(Decide, refused_origin, "plugin:window|show", "https://ferrowind.example.evil/");

}  // namespace

BENCHMARK_MAIN();
