// Menu shortcuts as pages write them, to GTK's accelerator syntax.
#include "modules/menu_accelerator.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Modifiers come out in a fixed order, Shift, Control, Alt, Super, however the text orders them:
// "CONTROL+SHIFT+z" gives "<Shift><Control>z". A repeated modifier counts once, spaces around the
// plus signs are dropped and letters end up in lower case. The key must come last and be the sole
// one, so "A+Ctrl" and "Ctrl+A+B" give nothing. Function keys end at F24 and take no leading zero.
TEST(MenuAccelerator, ModifiersThenOneKey) {
  const struct {
    const char* text;
    std::optional<std::string> gtk;
  } cases[] = {
      {"Shift + Alt + K", "<Shift><Alt>k"},
      {"ctrl+s", "<Control>s"},
      {"CONTROL+SHIFT+z", "<Shift><Control>z"},
      {"CmdOrCtrl+Q", "<Control>q"},
      {"CommandOrControl+N", "<Control>n"},
      {"Option+1", "<Alt>1"},
      {"Super+Space", "<Super>space"},
      {"Meta+Tab", "<Super>Tab"},
      {"Cmd+Enter", "<Super>Return"},
      {"Command+Escape", "<Super>Escape"},
      {"F5", "F5"},
      {"Alt+F24", "<Alt>F24"},
      {"Up", "Up"},
      {"Ctrl+ArrowLeft", "<Control>Left"},
      {"Backspace", "BackSpace"},
      {"Shift+Delete", "<Shift>Delete"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "Page_Up"},
      {"ctrl+pagedown", "<Control>Page_Down"},
      {"Ctrl+,", "<Control>comma"},
      {"Ctrl+/", "<Control>slash"},
      {"Ctrl+-", "<Control>minus"},
      {"Ctrl+Shift+Alt+Super+A", "<Shift><Control><Alt><Super>a"},
      {"Ctrl+Ctrl+A", "<Control>a"},
      // Texts that do not parse: no shortcut.
      {"", std::nullopt},
      {"Ctrl", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"A+Ctrl", std::nullopt},
      {"Ctrl+A+B", std::nullopt},
      {"Hyper+A", std::nullopt},
      {"F0", std::nullopt},
      {"F25", std::nullopt},
      {"F05", std::nullopt},
      {"Ctrl+Plus", std::nullopt},
      {"Ctrl+é", std::nullopt},
      {"Ctrl++", std::nullopt},
  };
  // The text is printed in quotes so that the empty row can still be recognised in a failure
  // message.
  for (const auto& c : cases) EXPECT_EQ(parse_menu_accelerator(c.text), c.gtk) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zarvo
