// The bridge's channel module "__ZARVO_CHANNEL__" and its queue of bodies
// waiting to be fetched.
#pragma once

#include <memory>

#include "shell/module.hpp"

namespace zarvo {

class ChannelQueue;

std::shared_ptr<ChannelQueue> make_channel_queue();
std::shared_ptr<Module> make_channel_module();

}  // namespace zarvo
