// Keyboard shortcuts of menu items as pages write them: tokens joined by
// "+", blanks and letter case ignored, modifiers first ("Shift"; "Control"
// or "Ctrl"; "Alt" or "Option"; "Super", "Meta", "Cmd" or "Command";
// "CmdOrCtrl" or "CommandOrControl" for Control), then exactly one key
// (A-Z, 0-9, F1-F24, the arrows, Space, Tab, Enter, Escape, Backspace,
// Delete, Home, End, PageUp, PageDown, or one punctuation mark).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// The shortcut in GTK's accelerator syntax ("<Shift><Control>k"), or none
// for a text that does not parse: such an item simply has no shortcut.
std::optional<std::string> parse_menu_accelerator(std::string_view text);

}  // namespace zarvo
