#include "plugins/launch_plan.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "shell/base/ascii_case.hpp"

namespace zarvo {

namespace {

std::optional<std::string> read_text_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool contains_microsoft(const std::string& text) {
  return ascii_lower(text).find("microsoft") != std::string::npos;
}

bool is_drive_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string backslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// A target that begins with "-" would be read as an option.
std::string safe_target(std::string_view target) {
  if (target.starts_with('-')) return "./" + std::string(target);
  return std::string(target);
}

}  // namespace

bool is_windows_subsystem(const KernelFacts& facts) {
  const auto& kernel = facts.osrelease ? facts.osrelease : facts.version;
  if (!kernel || !contains_microsoft(*kernel)) return false;
  const bool container = facts.dockerenv || (facts.cgroup && facts.cgroup->find("docker") != std::string::npos);
  return !container;
}

const WindowsSubsystem& windows_subsystem() {
  static const WindowsSubsystem answer = [] {
    KernelFacts facts;
    facts.osrelease = read_text_file("/proc/sys/kernel/osrelease");
    if (!facts.osrelease) facts.version = read_text_file("/proc/version");
    struct stat st;
    facts.dockerenv = ::stat("/.dockerenv", &st) == 0;
    facts.cgroup = read_text_file("/proc/self/cgroup");
    WindowsSubsystem subsystem;
    subsystem.detected = is_windows_subsystem(facts);
    if (const char* distro = std::getenv("WSL_DISTRO_NAME")) subsystem.distro = distro;
    return subsystem;
  }();
  return answer;
}

std::string windows_target(std::string_view target, const std::optional<std::string>& distro) {
  if (!target.starts_with('/')) return std::string(target);
  constexpr std::string_view mnt = "/mnt/";
  if (target.starts_with(mnt) && target.size() > mnt.size() && is_drive_letter(target[mnt.size()])) {
    const char drive = upper(target[mnt.size()]);
    std::string_view rest = target.substr(mnt.size() + 1);
    if (rest.empty()) return std::string(1, drive) + ":\\";
    if (rest.starts_with('/')) return std::string(1, drive) + ":\\" + backslashes(rest.substr(1));
  }
  if (distro) return "\\\\wsl$\\" + *distro + backslashes(target);
  return std::string(target);
}

std::vector<LaunchStep> launch_plan(std::string_view target, const WindowsSubsystem& subsystem) {
  std::vector<LaunchStep> plan;
  if (subsystem.detected) {
    plan.push_back({"powershell.exe",
                    {"powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
                     "Start-Process -FilePath $env:" + std::string(powershell_target_variable)},
                    {{std::string(powershell_target_variable), windows_target(target, subsystem.distro)}}});
  }
  const std::string safe = safe_target(target);
  plan.push_back({"xdg-open", {"xdg-open", safe}, {}});
  plan.push_back({"gio", {"gio", "open", safe}, {}});
  plan.push_back({"gnome-open", {"gnome-open", safe}, {}});
  plan.push_back({"kde-open", {"kde-open", "--", std::string(target)}, {}});
  return plan;
}

}  // namespace zarvo
