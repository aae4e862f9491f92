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

void DecideAdmittedRemote(benchmark::State& state) {
  const auto caller = zarvo::CallOrigin::remote("https://ferrowind.example/app/settings?tab=2");
  for (auto _ : state) {
    auto grants = table().decide_call("plugin:window|show", "main", "main", caller);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(DecideAdmittedRemote);

void DecideAdmittedLocal(benchmark::State& state) {
  const auto caller = zarvo::CallOrigin::local();
  for (auto _ : state) {
    auto grants = table().decide_call("plugin:window|show", "main", "main", caller);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(DecideAdmittedLocal);

void DecideRefusedKey(benchmark::State& state) {
  const auto caller = zarvo::CallOrigin::remote("https://ferrowind.example/app/settings?tab=2");
  for (auto _ : state) {
    auto grants = table().decide_call("plugin:window|close", "main", "main", caller);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(DecideRefusedKey);

void DecideRefusedOrigin(benchmark::State& state) {
  const auto caller = zarvo::CallOrigin::remote("https://ferrowind.example.evil/");
  for (auto _ : state) {
    auto grants = table().decide_call("plugin:window|show", "main", "main", caller);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(DecideRefusedOrigin);

}  // namespace

BENCHMARK_MAIN();
