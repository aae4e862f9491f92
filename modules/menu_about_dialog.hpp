// The dialog of the stock "About" item.
#pragma once

#include "modules/menu_node.hpp"

namespace zarvo::menu {

// Main thread.  Only an http or https website is a link, opened with the
// desktop's default handler; no other text of the dialog opens anything.
void show_about_dialog(const AboutDetails& about, GtkWindow* parent);

}  // namespace zarvo::menu
