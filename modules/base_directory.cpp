#include "modules/base_directory.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "modules/path_operations.hpp"
#include "shell/base/home_directory.hpp"

namespace zarvo {

namespace fs = std::filesystem;

namespace {

using Inputs = BaseDirInputs;

// The marker file that the development build tool keeps in its output
// directory.
constexpr std::string_view build_lock_marker = ".build-lock";

std::optional<std::string> home(const Inputs& in) {
  if (auto value = in.variable("HOME"); value && !value->empty()) return value;
  return in.account_home();
}

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> xdg_or_home(const Inputs& in, std::string_view variable, std::string_view below_home) {
  if (auto value = in.variable(variable); value && paths::is_absolute(*value)) return value;
  if (auto h = home(in)) return paths::push(*h, below_home);
  return std::nullopt;
}

std::optional<std::string> config_dir(const Inputs& in) { return xdg_or_home(in, "XDG_CONFIG_HOME", ".config"); }
std::optional<std::string> data_dir(const Inputs& in) { return xdg_or_home(in, "XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> cache_dir(const Inputs& in) { return xdg_or_home(in, "XDG_CACHE_HOME", ".cache"); }

// Read on every call: the user may change the file while the program runs.
std::optional<std::string> user_dir(const Inputs& in, std::string_view name) {
  auto config = config_dir(in);
  if (!config) return std::nullopt;
  std::ifstream file(paths::push(*config, "user-dirs.dirs"), std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return user_dir_from_text(text, name, home(in));
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The development tools' output directory: "target" as the parent or the
// grandparent, and their lock marker inside.
bool is_build_output_dir(const std::string& dir) {
  fs::path p(dir);
  auto parent = p.parent_path();
  bool under_target = parent.filename() == "target" || parent.parent_path().filename() == "target";
  return under_target && exists(paths::push(dir, build_lock_marker));
}

std::string resource_dir(const Inputs& in) {
  if (in.executable_dir) {
    if (is_build_output_dir(*in.executable_dir)) return *in.executable_dir;
    auto beside = *in.executable_dir + "/../lib/" + in.product_name;
    if (is_directory(beside)) {
      std::error_code ec;
      auto canonical = fs::canonical(beside, ec);
      if (!ec) return canonical.string();
    }
  }
  if (in.appdir) return *in.appdir + "/usr/lib/" + in.product_name;
  return "/usr/lib/" + in.product_name;
}

std::optional<std::string> below(std::optional<std::string> base, std::string_view path) {
  if (!base) return std::nullopt;
  return paths::push(std::move(*base), path);
}

// Unescapes a double-quoted shell value ("\x" is x); none when the text is
// not one quoted value.
std::optional<std::string> quoted_value(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

std::string base_dir_code_out_of_range(std::string_view given) {
  std::string text = "invalid value: " + std::string(given) + ", expected one of: ";
  for (auto code = first_base_dir_code; code <= last_base_dir_code; ++code) {
    if (code != first_base_dir_code) text += ", ";
    text += std::to_string(code);
  }
  return text;
}

std::optional<std::string> user_dir_from_text(std::string_view text, std::string_view name,
                                              const std::optional<std::string>& home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::optional<std::string> found;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(key)) continue;
    auto value = quoted_value(line.substr(key.size()));
    if (!value) continue;
    if (value->starts_with("$HOME/")) {
      if (!home) continue;
      found = paths::push(*home, std::string_view(*value).substr(6));
    } else if (paths::is_absolute(*value)) {
      found = std::move(*value);
    }
  }
  return found;
}

BaseDirInputs process_base_dir_inputs(std::optional<std::string> executable_dir, std::optional<std::string> appdir,
                                      std::string identifier, std::string product_name) {
  return BaseDirInputs{
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      account_home_directory,
      std::move(executable_dir),
      std::move(appdir),
      std::move(identifier),
      std::move(product_name),
  };
}

std::optional<std::string> resolve_base_directory(BaseDirCode code, const Inputs& in) {
  switch (code) {
    case BaseDirCode::audio:
      return user_dir(in, "MUSIC");
    case BaseDirCode::cache:
      return cache_dir(in);
    case BaseDirCode::config:
      return config_dir(in);
    case BaseDirCode::data:
    case BaseDirCode::local_data:
      return data_dir(in);
    case BaseDirCode::document:
      return user_dir(in, "DOCUMENTS");
    case BaseDirCode::download:
      return user_dir(in, "DOWNLOAD");
    case BaseDirCode::picture:
      return user_dir(in, "PICTURES");
    case BaseDirCode::public_share:
      return user_dir(in, "PUBLICSHARE");
    case BaseDirCode::video:
      return user_dir(in, "VIDEOS");
    case BaseDirCode::resource:
      return resource_dir(in);
    case BaseDirCode::temp: {
      // An empty value would make a relative directory: it counts as unset.
      if (auto value = in.variable("TMPDIR"); value && !value->empty()) return value;
      return std::string("/tmp");
    }
    case BaseDirCode::app_config:
      return below(config_dir(in), in.identifier);
    case BaseDirCode::app_data:
    case BaseDirCode::app_local_data:
      return below(data_dir(in), in.identifier);
    case BaseDirCode::app_cache:
      return below(cache_dir(in), in.identifier);
    case BaseDirCode::app_log:
      return below(below(data_dir(in), in.identifier), "logs");
    case BaseDirCode::desktop:
      return user_dir(in, "DESKTOP");
    case BaseDirCode::executable:
      return xdg_or_home(in, "XDG_BIN_HOME", ".local/bin");
    case BaseDirCode::font:
      return below(data_dir(in), "fonts");
    case BaseDirCode::home:
      return home(in);
    case BaseDirCode::runtime:
      if (auto value = in.variable("XDG_RUNTIME_DIR"); value && paths::is_absolute(*value)) return value;
      return std::nullopt;
    case BaseDirCode::template_dir:
      return user_dir(in, "TEMPLATES");
  }
  return std::nullopt;
}

}  // namespace zarvo
