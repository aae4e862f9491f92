#include "updater/appimage_replace.hpp"

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/base/write_all.hpp"
#include "updater/appimage_archive.hpp"
#include "updater/working_dir.hpp"

namespace zarvo {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view working_prefix = "zarvo_current_app";
constexpr std::string_view new_file_name = "new_app.AppImage";

// Owns one descriptor and closes it on every return path. Copying is off because two owners would
// close the same number twice. A negative number means there is nothing to close, so the result of
// open can be wrapped first and tested afterwards.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closing reports write-back errors that fsync may not have seen.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  // Set to -1 by close(), so the destructor does not close the number a second time.
  int fd_;
};

void notify(const ReplaceOptions& options, ReplaceStep step) {
  // Calling an empty std::function would throw, and on_step is empty unless the caller sets it.
  if (options.on_step) options.on_step(step);
}

UpdateResult<void> write_file_bytes(int fd, const void* data, std::size_t length) {
  if (auto written = write_all(fd, data, length); !written) return update_error(system_message(written.error()));
  return {};
}

// A rename is only sure to survive a crash once the directory holding the name is synced. EINVAL
// comes from file systems that cannot sync a directory and counts as success.
UpdateResult<void> sync_dir(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return update_error(system_message(errno));
  if (fsync(fd.get()) != 0 && errno != EINVAL) return update_error(system_message(errno));
  return {};
}

}  // namespace

UpdateResult<void> replace_appimage(const fs::path& target, std::span<const std::uint8_t> package,
                                    const ReplaceOptions& options) {
  struct stat target_stat{};
  if (::stat(target.c_str(), &target_stat) != 0) return update_error(system_message(errno));

  WorkingDir work;
  for (const auto& location : working_locations(target, options.env)) {
    auto made = make_working_dir(location, working_prefix);
    // A location where it cannot be made ends the installation.
    if (!made) return std::unexpected(made.error());
    struct stat dir_stat{};
    if (::stat(made->path().c_str(), &dir_stat) != 0) return update_error(system_message(errno));
    if (dir_stat.st_dev != target_stat.st_dev) continue;  // removed as `made` goes
    work = std::move(*made);
    break;
  }
  if (work.path().empty()) return update_error("temp directory is not on the same mount point as the AppImage");
  notify(options, ReplaceStep::working_dir_made);

  // The new file is complete, with its final bits and on disk, before it
  // takes the target's name in one rename.
  const fs::path new_file = work.path() / new_file_name;
  {
    Fd fd(::open(new_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return update_error(system_message(errno));
    mode_t mode = target_stat.st_mode & 07777;
    if (is_gzip_package(package)) {
      auto entry_mode = unpack_appimage_entry(package, fd.get(), options.max_entry_bytes);
      if (!entry_mode) return std::unexpected(entry_mode.error());
      mode = *entry_mode;
    } else if (auto ok = write_file_bytes(fd.get(), package.data(), package.size()); !ok) {
      return std::unexpected(ok.error());
    }
    if (fchmod(fd.get(), mode) != 0) return update_error(system_message(errno));
    notify(options, ReplaceStep::new_file_written);
    if (fsync(fd.get()) != 0) return update_error(system_message(errno));
    if (fd.close() != 0) return update_error(system_message(errno));
  }
  notify(options, ReplaceStep::new_file_synced);

  if (::rename(new_file.c_str(), target.c_str()) != 0) return update_error(system_message(errno));
  notify(options, ReplaceStep::renamed);
  auto parent = target.parent_path();
  // The replacement has happened; a failed directory sync only weakens its
  // durability and is not reported as a failed installation.
  (void)sync_dir(parent.empty() ? fs::path(".") : parent);
  notify(options, ReplaceStep::dir_synced);
  return {};
}

}  // namespace zarvo
