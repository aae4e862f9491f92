/*
 * Takes a page's call from the transport to a plug-in's handler, or answers it with an error. The
 * caller is classified from its page URL and the invoke key is compared before anything else; then
 * a decider looks for grants, and the command key is split to find the plug-in. One admit_call
 * overload supplies a decider that reads the permission table under the manager's lock, the other
 * does the work with whichever decider it gets. The result "admitted" says only that the key
 * matched: a refused or unknown command returns it too, with the error sent through the reply
 * slot.
 */
#include "bridge/admit_call.hpp"

#include <cstdio>
#include <exception>

#include "permissions/page_url.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/module.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {

namespace {

void answer_error(const ReplySlotPtr& slot, const std::string& text) { slot->answer(BridgeReply::error_text(text)); }

}  // namespace

CallOrigin classify_caller(std::string_view page_url) {
  // The framework's own scheme at "localhost"; also every URL below its base
  // "zarvo://localhost", which is the same test here.  The Origin of a local
  // page is that text exactly, read without a parse.
  if (page_url == "zarvo://localhost") return CallOrigin::local();
  auto url = PageUrl::parse(page_url);
  if (url && url->scheme() == "zarvo" && url->host() == "localhost") return CallOrigin::local();
  return CallOrigin::remote(std::string(page_url));
}

// "plugin:bench|ping" gives "bench" and "ping". Without a bar the whole rest is the plug-in and
// the command stays empty; a second bar ends the command, so "plugin:a|b|c" gives "b".
SplitKey split_command_key(std::string_view key) {
  constexpr std::string_view prefix = "plugin:";
  SplitKey out;
  if (!key.starts_with(prefix)) return out;
  out.plugin_key = true;
  std::string_view rest = key.substr(prefix.size());
  std::size_t bar = rest.find('|');
  out.plugin = std::string(rest.substr(0, bar));
  if (bar != std::string_view::npos) {
    std::string_view command = rest.substr(bar + 1);
    out.command = std::string(command.substr(0, command.find('|')));
  }
  return out;
}

// Asked only when no grant was found. A false result does not grant the command: a local
// application key then goes on to the "not found" answer.
bool refusal_applies(std::string_view key, bool plugin_key, const CallOrigin& origin, bool check_local_app_commands) {
  if (key == channel_fetch_key) return false;
  return plugin_key || origin.kind == CallOrigin::Kind::remote || check_local_app_commands;
}

bool invoke_key_matches(std::string_view presented, std::string_view expected) {
  if (presented.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered over the full length instead of stopping at the first, so the time
  // does not tell how many leading characters matched.
  for (std::size_t i = 0; i < presented.size(); ++i)
    diff |= static_cast<unsigned char>(presented[i] ^ expected[i]);
  return diff == 0;
}

CallAdmission admit_call(ShellHandle& app, const WebviewRef& view, BridgeCall call, ReplySlot::Deliver way_back) {
  AppManager& manager = app.manager();
  return admit_call(app, view, std::move(call), std::move(way_back),
             [&manager](std::string_view key, std::string_view window_label, std::string_view webview_label,
                        const CallOrigin& origin) {
               // The lock covers the decision alone and is released before a handler runs.
               std::lock_guard lock(manager.permission_lock());
               return manager.permission_table().decide_call(key, window_label, webview_label, origin);
             });
}

CallAdmission admit_call(ShellHandle& app, const WebviewRef& view, BridgeCall call, ReplySlot::Deliver way_back,
                         const CallDecider& decide) {
  CallOrigin origin = classify_caller(call.page_url);

  if (!invoke_key_matches(call.presented_key, app.manager().bridge_key())) {
    // Neither key is written: the presented one may be a guess worth hiding,
    // and the run's key must never leave the transport.
    std::fputs("zarvo: a page call was dropped: the invoke key presented with it did not match\n", stderr);
    // No reply slot exists yet, so way_back is never called and the page gets no answer from here.
    return CallAdmission::wrong_key;
  }

  // The slot is shared with the module call, so a handler can keep it and answer after this
  // function has returned.
  auto slot = std::make_shared<ReplySlot>(std::move(way_back));
  ModuleCall module_call;
  module_call.view = view;
  module_call.document = call.document;
  module_call.body = std::move(call.body);
  module_call.headers = std::move(call.headers);
  module_call.reply = slot;

  std::optional<std::vector<CommandGrant>> decision;
  bool check_local = false;
  try {
    // A call without a view is decided with empty labels. If either statement throws, a grant
    // already found is dropped as well.
    decision = decide(call.key, view ? view->window_label() : std::string(), view ? view->label() : std::string(), origin);
    check_local = app.manager().permission_table().check_local_app_commands();
  } catch (...) {
    // A decision that cannot be made refuses.
    decision.reset();
  }

  SplitKey split = split_command_key(call.key);
  // Only an absent decision refuses; an empty list of grants would pass.
  if (!decision && refusal_applies(call.key, split.plugin_key, origin, check_local)) {
    answer_error(slot, "Command " + call.key + " not allowed by ACL");
    return CallAdmission::admitted;
  }

  if (!split.plugin_key) {
    // This framework registers no application command handler.
    answer_error(slot, "Command " + call.key + " not found");
    return CallAdmission::admitted;
  }

  module_call.command = split.command;
  module_call.grants = std::move(decision);
  try {
    app.manager().plugins().with_entries([&](std::vector<PluginRegistry::Entry>& entries) {
      for (auto& entry : entries) {
        if (entry->name() != split.plugin) continue;
        // False from a handler means it does not know the command, so the error is answered here
        // on its behalf.
        if (!entry->handle(app, module_call)) answer_error(slot, "Command " + split.command + " not found");
        return;
      }
      // Reached only when no entry has the name, since the first match returns from the lambda.
      answer_error(slot, "plugin " + split.plugin + " not found");
    });
  } catch (const std::exception& e) {
    // A handler that throws answers with its message if it had not answered.
    answer_error(slot, e.what());
  } catch (...) {
    answer_error(slot, "the command failed");
  }
  return CallAdmission::admitted;
}

}  // namespace zarvo
