// Emitting one event to a page with 1 or 100 listeners, with a small and a
// 1 MB payload.  "Native" stops where the script is handed to the view (the
// shell's own cost: name check, payload writing, filter, script building);
// "InPage" also runs the delivery script in a JavaScript context holding the
// listeners, as the page's dispatcher would.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bridge/events/event_listen_script.hpp"
#include "js_page.hpp"
#include "shell/core/event_emission.hpp"

namespace zarvo {
namespace {

// Runs no script: it keeps just the length of the last one, so no JavaScript time enters the
// native figure. Both eval entry points end in the same place, whichever one the emission uses.
class SinkView : public WebviewHandle {
 public:
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return label_; }
  void eval(std::string script) override { last_size = script.size(); }
  std::uint64_t document() const override { return 1; }
  void eval_in_document(std::uint64_t, std::string script) override { eval(std::move(script)); }
  std::string current_url() const override { return {}; }
  bool alive() const override { return true; }
  std::size_t last_size = 0;

 private:
  std::string label_ = "main";
};

// Hands each script to a real JavaScript context, so the time of an emission includes running its
// delivery script.
class PageView : public WebviewHandle {
 public:
  PageView() {
    // The event part runs first, then runCallback is replaced by a counter, which keeps the
    // listeners' own work close to nothing. "count|0" turns the undefined of the first call into
    // 0, so it leaves 1. The line break keeps a closing line comment in the file from swallowing
    // the assignment.
    page.eval_ok(testing::JsPage::read_file(EVENT_PART_JS) + "\n"
                 "window.__ZARVO_INTERNALS__.runCallback = function (id, v) { window.count = (window.count|0) + 1; };"
                 "true");
  }
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return label_; }
  void eval(std::string script) override { page.eval(script); }
  std::uint64_t document() const override { return 1; }
  void eval_in_document(std::uint64_t, std::string script) override { eval(std::move(script)); }
  std::string current_url() const override { return {}; }
  bool alive() const override { return true; }
  testing::JsPage page;

 private:
  std::string label_ = "main";
};

// The argument picks a kind of payload rather than an exact size: 16 gives the fixed 19-byte
// {"version":"0.2.0"}, while 1048576 gives that many "x" characters plus 11 bytes of JSON around
// them.
nlohmann::json payload_of(std::int64_t bytes) {
  if (bytes <= 64) return nlohmann::json{{"version", "0.2.0"}};
  return nlohmann::json{{"data", std::string(static_cast<std::size_t>(bytes), 'x')}};
}

template <class View>
void run_emission(benchmark::State& state) {
  const auto listener_count = static_cast<std::uint32_t>(state.range(0));
  const auto payload_bytes = state.range(1);
  LabelRegistry<WebviewRef> views;
  ListenerRegistry listeners;
  auto view = std::make_shared<View>();
  views.insert("main", view);
  for (std::uint32_t i = 0; i < listener_count; ++i) {
    const auto id = listeners.next_id();
    // Each listener is recorded on the native side and, for a PageView, in the page under the same
    // id, so both sides describe the same set.
    listeners.add_page_record("main", "update-ready", {id, ListenerTarget::any()});
    // It has to be "if constexpr": SinkView has no page member, so a plain "if" would not compile
    // for it.
    if constexpr (std::is_same_v<View, PageView>)
      view->page.eval(listen_script("update-ready", ListenerTarget::any(), id, 1000 + i));
  }
  const auto payload = payload_of(payload_bytes);
  for (auto _ : state) {
    // The message is made anew inside the loop, so the name check and payload writing count
    // towards every emission.
    auto message = make_event_message("update-ready", payload);
    emit_message(views, listeners, *message, EventFilter::every());
  }
  // One iteration is one event however many listeners it reaches, so the rates for 1 and 100
  // listeners compare per event, not per delivery.
  state.SetItemsProcessed(state.iterations());
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The payload writing alone, for comparison with the whole emission.
void BM_WritePayload(benchmark::State& state) {
  // The payload size is the first argument here, but the second one in run_emission.
  const auto payload = payload_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(make_event_message("update-ready", payload));
}

void BM_EmitNative(benchmark::State& state) { run_emission<SinkView>(state); }
void BM_EmitInPage(benchmark::State& state) { run_emission<PageView>(state); }

BENCHMARK(BM_WritePayload)->ArgName("payload")->Arg(16)->Arg(1 << 20);
BENCHMARK(BM_EmitNative)->ArgNames({"listeners", "payload"})->ArgsProduct({{1, 100}, {16, 1 << 20}});
BENCHMARK(BM_EmitInPage)->ArgNames({"listeners", "payload"})->ArgsProduct({{1, 100}, {16, 1 << 20}});

}  // namespace
}  // namespace zarvo

BENCHMARK_MAIN();
