// The launch plan as one table: programs, arguments, the "./" and "--" forms,
// PowerShell under a Windows subsystem with its translated targets, and the
// subsystem test from given file contents.
#include <gtest/gtest.h>

#include "plugins/launch_plan.hpp"

namespace zarvo {
namespace {

using Steps = std::vector<LaunchStep>;

const LaunchStep xdg(std::string t) { return {"xdg-open", {"xdg-open", std::move(t)}, {}}; }
const LaunchStep gio(std::string t) { return {"gio", {"gio", "open", std::move(t)}, {}}; }
const LaunchStep gnome(std::string t) { return {"gnome-open", {"gnome-open", std::move(t)}, {}}; }
const LaunchStep kde(std::string t) { return {"kde-open", {"kde-open", "--", std::move(t)}, {}}; }
const LaunchStep powershell(std::string t) {
  return {"powershell.exe",
          {"powershell.exe", "-NoProfile", "-NonInteractive", "-Command", "Start-Process -FilePath $env:OPENER_TARGET"},
          {{"OPENER_TARGET", std::move(t)}}};
}

TEST(LaunchPlan, ProgramsArgumentsAndTargetForms) {
  const WindowsSubsystem linux_desktop;
  const WindowsSubsystem wsl{true, "Debian"};
  const WindowsSubsystem wsl_unnamed{true, std::nullopt};
  struct Case {
    std::string target;
    WindowsSubsystem subsystem;
    Steps expected;
  } cases[] = {
      {"https://example.com/a b", linux_desktop,
       {xdg("https://example.com/a b"), gio("https://example.com/a b"), gnome("https://example.com/a b"),
        kde("https://example.com/a b")}},
      // An option-like target: "./" for the first three, "--" for kde-open.
      {"--help", linux_desktop, {xdg("./--help"), gio("./--help"), gnome("./--help"), kde("--help")}},
      {"-", linux_desktop, {xdg("./-"), gio("./-"), gnome("./-"), kde("-")}},
      {"a-b", linux_desktop, {xdg("a-b"), gio("a-b"), gnome("a-b"), kde("a-b")}},
      // The target reaches PowerShell only through its environment.
      {"https://x/'; Remove-Item C:\\ #", wsl,
       {powershell("https://x/'; Remove-Item C:\\ #"), xdg("https://x/'; Remove-Item C:\\ #"),
        gio("https://x/'; Remove-Item C:\\ #"), gnome("https://x/'; Remove-Item C:\\ #"),
        kde("https://x/'; Remove-Item C:\\ #")}},
      {"/mnt/c", wsl, {powershell("C:\\"), xdg("/mnt/c"), gio("/mnt/c"), gnome("/mnt/c"), kde("/mnt/c")}},
      {"/mnt/d/Users/me/a.txt", wsl,
       {powershell("D:\\Users\\me\\a.txt"), xdg("/mnt/d/Users/me/a.txt"), gio("/mnt/d/Users/me/a.txt"),
        gnome("/mnt/d/Users/me/a.txt"), kde("/mnt/d/Users/me/a.txt")}},
      {"/mnt/cd/x", wsl,
       {powershell("\\\\wsl$\\Debian\\mnt\\cd\\x"), xdg("/mnt/cd/x"), gio("/mnt/cd/x"), gnome("/mnt/cd/x"),
        kde("/mnt/cd/x")}},
      {"/home/me/a.txt", wsl,
       {powershell("\\\\wsl$\\Debian\\home\\me\\a.txt"), xdg("/home/me/a.txt"), gio("/home/me/a.txt"),
        gnome("/home/me/a.txt"), kde("/home/me/a.txt")}},
      {"/home/me/a.txt", wsl_unnamed,
       {powershell("/home/me/a.txt"), xdg("/home/me/a.txt"), gio("/home/me/a.txt"), gnome("/home/me/a.txt"),
        kde("/home/me/a.txt")}},
      {"-x", wsl, {powershell("-x"), xdg("./-x"), gio("./-x"), gnome("./-x"), kde("-x")}},
  };
  for (const auto& c : cases) EXPECT_EQ(launch_plan(c.target, c.subsystem), c.expected) << c.target;
}

TEST(LaunchPlan, WindowsSubsystemFromKernelTexts) {
  const std::string wsl2 = "5.15.153.1-microsoft-standard-WSL2\n";
  const std::string wsl1 = "4.4.0-19041-Microsoft\n";
  struct Case {
    KernelFacts facts;
    bool expected;
  } cases[] = {
      {{wsl2, std::nullopt, false, "0::/\n"}, true},
      {{wsl1, std::nullopt, false, std::nullopt}, true},
      {{"6.1.0-18-amd64\n", std::nullopt, false, std::nullopt}, false},
      // The version text counts only when the release cannot be read.
      {{std::nullopt, "Linux version 5.15 (gcc) #1 SMP MICROSOFT", false, std::nullopt}, true},
      {{"6.1.0-18-amd64\n", "Linux version microsoft", false, std::nullopt}, false},
      {{std::nullopt, std::nullopt, false, std::nullopt}, false},
      // Not inside a container.
      {{wsl2, std::nullopt, true, std::nullopt}, false},
      {{wsl2, std::nullopt, false, "12:cpu:/docker/0123abc\n"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_windows_subsystem(c.facts), c.expected)
        << c.facts.osrelease.value_or("-") << " / " << c.facts.version.value_or("-");
}

}  // namespace
}  // namespace zarvo
