#include "updater/updater_plugin.hpp"

#include "shell/core/app_manager.hpp"
#include "shell/core/shell_handle.hpp"
#include "updater/updater_state.hpp"

namespace zarvo {
namespace {

class UpdaterPlugin final : public Module {
 public:
  std::string_view name() const override { return "updater"; }

  std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json& settings) override {
    auto parsed = parse_updater_settings(settings);
    if (!parsed) return std::unexpected(parsed.error().message);
    state_ = std::make_shared<UpdaterState>();
    state_->settings = std::move(*parsed);
    app.manager().state().manage(state_);
    return {};
  }

  // The page commands of the updater are granted to no page in this program;
  // leaving them unhandled answers a call with the dispatcher's not-found text.
  bool handle(ShellHandle&, ModuleCall&) override { return false; }

  void on_run_event(ShellHandle&, const RunEvent& event) override {
    if (state_ && (event.kind == RunEventKind::exit)) state_->run_ending->stop_and_wait(transfer_stop_limit);
  }

 private:
  std::shared_ptr<UpdaterState> state_;
};

}  // namespace

std::shared_ptr<Module> make_updater_plugin() { return std::make_shared<UpdaterPlugin>(); }

}  // namespace zarvo
