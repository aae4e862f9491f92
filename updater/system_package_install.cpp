#include "updater/system_package_install.hpp"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "shell/base/write_all.hpp"
#include "updater/child_process.hpp"
#include "updater/working_dir.hpp"

namespace zarvo {
namespace fs = std::filesystem;

namespace {

// A password's bytes, wiped when it goes.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string&& text) : text_(std::move(text)) {}
  ~SecretText() { wipe(); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
  SecretText& operator=(SecretText&& other) noexcept {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
    return *this;
  }
  std::string& text() { return text_; }
  bool empty() const { return text_.empty(); }
  void wipe() {
    if (!text_.empty()) sodium_memzero(text_.data(), text_.size());
    text_.clear();
  }

 private:
  std::string text_;
};

bool write_package(const fs::path& file, std::span<const std::uint8_t> package) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write_all(fd, package.data(), package.size()).has_value();
  return ::close(fd) == 0 && ok;
}

// Standard output of a password dialog that ended well, white space trimmed
// (it may be empty: that is the password given), or nothing.
std::optional<SecretText> ask_password(const std::vector<std::string>& dialog) {
  auto run = run_child(dialog, ChildStreams::capture_stdout);
  if (!run) return std::nullopt;
  SecretText output(std::move(run->output));
  if (run->status != 0) return std::nullopt;
  auto& s = output.text();
  const char* space = " \t\r\n\f\v";
  auto last = s.find_last_not_of(space);
  if (last == std::string::npos) return SecretText();
  auto first = s.find_first_not_of(space);
  std::string trimmed;
  trimmed.reserve(last - first + 2);  // room for the line feed, no reallocation later
  trimmed.assign(s, first, last - first + 1);
  return SecretText(std::move(trimmed));
}

}  // namespace

UpdateResult<void> install_system_package(const SystemPackageMethod& method, std::span<const std::uint8_t> package,
                                          std::string_view install_path, const EnvLookup& env) {
  WorkingDir work;
  fs::path package_file;
  for (const auto& location : working_locations(fs::path(install_path), env)) {
    auto made = make_working_dir(location, method.dir_prefix);
    if (!made) continue;
    auto file = made->path() / std::string(method.file_name);
    if (!write_package(file, package)) continue;  // the directory goes with `made`
    work = std::move(*made);
    package_file = file;
    break;
  }
  if (work.path().empty()) return update_error("failed to create temporary directory");

  const std::string program(method.program), option(method.option), path = package_file.string();
  if (auto run = run_child({"pkexec", program, option, path}, ChildStreams::inherit); run && run->status == 0)
    return {};

  auto password = ask_password({"zenity", "--password", "--title=Authentication Required",
                                "--text=Enter your password to install the update:"});
  if (!password) password = ask_password({"kdialog", "--password", "Enter your password to install the update:"});

  if (password) {
    password->text().push_back('\n');
    auto run = run_child({"sudo", "-S", program, option, path}, ChildStreams::feed_stdin, password->text());
    password->wipe();
    if (!run) return std::unexpected(run.error());
    if (run->status == 0) return {};
  }

  auto run = run_child({"sudo", program, option, path}, ChildStreams::inherit);
  if (!run) return std::unexpected(run.error());
  if (run->status == 0) return {};
  return update_error("Failed to install package");
}

}  // namespace zarvo
