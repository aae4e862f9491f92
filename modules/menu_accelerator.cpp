#include "modules/menu_accelerator.hpp"

#include <gdk/gdk.h>

#include <array>
#include <vector>

#include "shell/base/ascii_case.hpp"

namespace zarvo {

namespace {

enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };

struct Name {
  std::string_view token;  // lower case
  unsigned modifier;
};

constexpr std::array<Name, 11> modifier_names{{
    {"shift", shift},
    {"control", control},
    {"ctrl", control},
    {"alt", alt},
    {"option", alt},
    {"super", super},
    {"meta", super},
    {"cmd", super},
    {"command", super},
    {"cmdorctrl", control},
    {"commandorcontrol", control},
}};

struct KeyName {
  std::string_view token;  // lower case
  std::string_view gdk_name;
};

constexpr std::array<KeyName, 16> named_keys{{
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"space", "space"},
    {"tab", "Tab"},
    {"enter", "Return"},
    {"escape", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"home", "Home"},
    {"end", "End"},
}};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<unsigned> modifier_of(std::string_view lower) {
  for (const auto& m : modifier_names)
    if (m.token == lower) return m.modifier;
  return std::nullopt;
}

// The GDK key name of a main-key token, or none.
std::optional<std::string> key_of(std::string_view lower) {
  if (lower.size() == 1) {
    char c = lower[0];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
    if (c > ' ' && c < 0x7f) {
      // One punctuation mark, by its key name ("comma", "slash").
      const gchar* name = gdk_keyval_name(gdk_unicode_to_keyval(static_cast<guint32>(c)));
      if (name) return std::string(name);
    }
    return std::nullopt;
  }
  for (const auto& k : named_keys)
    if (k.token == lower) return std::string(k.gdk_name);
  if (lower == "pageup") return std::string("Page_Up");
  if (lower == "pagedown") return std::string("Page_Down");
  if (!lower.empty() && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (char c : lower.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (lower[1] != '0' && n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_menu_accelerator(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t at = 0;;) {
    auto plus = text.find('+', at);
    tokens.push_back(trim_blanks(text.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at)));
    if (plus == std::string_view::npos) break;
    at = plus + 1;
  }
  unsigned modifiers = 0;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto modifier = modifier_of(ascii_lower(tokens[i]));
    if (!modifier) return std::nullopt;
    modifiers |= *modifier;
  }
  auto key = key_of(ascii_lower(tokens.back()));
  if (!key) return std::nullopt;
  std::string out;
  if (modifiers & shift) out += "<Shift>";
  if (modifiers & control) out += "<Control>";
  if (modifiers & alt) out += "<Alt>";
  if (modifiers & super) out += "<Super>";
  return out + *key;
}

}  // namespace zarvo
