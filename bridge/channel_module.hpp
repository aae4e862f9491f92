// The bridge's channel module "__ZARVO_CHANNEL__" and its queue of bodies
// waiting to be fetched.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

class ChannelQueue;

inline constexpr std::string_view channel_module_name = "__ZARVO_CHANNEL__";

std::shared_ptr<ChannelQueue> make_channel_queue();

// The module finds the queue in the application's managed state (set up
// before the module's set-up runs), or uses the one given.
std::shared_ptr<Module> make_channel_module();
std::shared_ptr<Module> make_channel_module(std::shared_ptr<ChannelQueue> queue);

}  // namespace zarvo
