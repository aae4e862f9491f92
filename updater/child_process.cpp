#include "updater/child_process.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/base/write_all.hpp"
#include "shell/core/child_spawn.hpp"
#include "updater/working_dir.hpp"

extern char** environ;

namespace zarvo {
namespace {

// Owns both ends, with -1 for an end that is not open, so closing again does nothing. O_CLOEXEC
// keeps the original descriptors from staying open in a started program.
struct Pipe {
  int read = -1, write = -1;
  ~Pipe() { close_both(); }
  bool open() { int fds[2]; if (pipe2(fds, O_CLOEXEC) != 0) return false; read = fds[0]; write = fds[1]; return true; }
  void close_read() { if (read >= 0) ::close(read); read = -1; }
  void close_write() { if (write >= 0) ::close(write); write = -1; }
  void close_both() { close_read(); close_write(); }
};

// Collects the child so that it does not remain a zombie. Exit code 3 gives 3, and an end by
// signal gives -1.
UpdateResult<int> wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return update_error(system_message(errno));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

UpdateResult<ChildResult> run_child(const std::vector<std::string>& argv, ChildStreams streams, std::string_view input) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  ChildSpawnSetup setup;
  Pipe in, out;
  if (streams != ChildStreams::inherit && !out.open()) return update_error(system_message(errno));
  if (streams == ChildStreams::feed_stdin && !in.open()) return update_error(system_message(errno));
  if (streams == ChildStreams::feed_stdin) {
    setup.redirect(in.read, 0);
    setup.redirect(out.write, 2);
  }
  if (streams != ChildStreams::inherit) setup.redirect(out.write, 1);

  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, args[0], setup.actions(), setup.attributes(), args.data(), environ); rc != 0)
    return update_error(system_message(rc));
  in.close_read();
  out.close_write();

  ChildResult result;
  std::optional<UpdateError> feed_error;
  if (streams == ChildStreams::feed_stdin) {
    if (auto fed = write_all(in.write, input.data(), input.size()); !fed)
      feed_error = UpdateError{system_message(fed.error())};
    in.close_write();
  }
  if (out.read >= 0) {
    char buffer[4096];
    while (true) {
      ssize_t n = ::read(out.read, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (streams == ChildStreams::capture_stdout) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    // A password dialog's answer passed through here.
    explicit_bzero(buffer, sizeof buffer);
    out.close_read();
  }
  auto status = wait_child(pid);
  if (feed_error) return std::unexpected(*feed_error);
  if (!status) return std::unexpected(status.error());
  result.status = *status;
  return result;
}

}  // namespace zarvo
