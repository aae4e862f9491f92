#include "plugins/detached_start.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace zarvo {

namespace {

constexpr const char* nul_argument_text = "argument contains a NUL character";

std::string os_error_text(int error) { return std::system_category().message(error); }

// Both ends close on exec; the read end is the parent's.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The places execvp would try, made before the fork (no allocation after it).
std::vector<std::string> program_candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    out.push_back(dir.empty() ? program : dir + "/" + program);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

// The inherited environment with the step's variables put in place.
std::vector<std::string> child_environment(const LaunchStep& step) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : step.env)
      if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') replaced = true;
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [name, value] : step.env) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

bool holds_nul(const LaunchStep& step) {
  auto has = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (has(step.program)) return true;
  for (const auto& a : step.args)
    if (has(a)) return true;
  for (const auto& [name, value] : step.env)
    if (has(name) || has(value)) return true;
  return false;
}

[[noreturn]] void report_and_exit(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The child of the fork: async-signal-safe calls only (the shell has many
// threads, whose locks may be held in this copy).
[[noreturn]] void become_program(int null_fd, int report_fd, long max_fd, char* const* candidates,
                                 char* const* argv, char* const* envp) {
  if (::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0) report_and_exit(report_fd, errno);

  // The shell ignores SIGPIPE and its worker threads may block signals;
  // programs get the defaults back.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  const pid_t grandchild = _Fork();
  if (grandchild < 0) report_and_exit(report_fd, errno);
  if (grandchild > 0) _exit(0);

  ::setsid();
  // Nothing of ours but the three streams reaches the program; the report
  // pipe closes on exec, which tells the shell the start succeeded.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (long fd = 3; fd < max_fd; ++fd)
      if (fd != report_fd) ::close(static_cast<int>(fd));
  }

  // execvp's rules over the candidates made before the fork.
  int error = ENOENT;
  bool denied = false;
  for (char* const* candidate = candidates; *candidate; ++candidate) {
    ::execve(*candidate, argv, envp);
    error = errno;
    if (error == EACCES) {
      denied = true;
      continue;
    }
    if (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT) continue;
    break;
  }
  if (denied && (error == ENOENT || error == ENOTDIR)) error = EACCES;
  report_and_exit(report_fd, error);
}

}  // namespace

std::expected<void, std::string> start_detached(const LaunchStep& step) {
  if (holds_nul(step)) return std::unexpected(std::string(nul_argument_text));
  if (step.args.empty()) return std::unexpected(os_error_text(EINVAL));

  std::vector<std::string> candidate_texts = program_candidates(step.program);
  std::vector<char*> candidates = pointers(candidate_texts);
  std::vector<std::string> arg_texts = step.args;
  std::vector<char*> argv = pointers(arg_texts);
  std::vector<std::string> env_texts = child_environment(step);
  std::vector<char*> envp = pointers(env_texts);

  Descriptor null_device{::open("/dev/null", O_RDWR | O_CLOEXEC)};
  if (null_device.fd < 0) return std::unexpected(os_error_text(errno));
  Pipe report;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  report.read_end = ends[0];
  report.write_end = ends[1];
  rlimit limit{};
  const long max_fd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? static_cast<long>(limit.rlim_cur)
                          : 65536;

  const pid_t child = ::fork();
  if (child < 0) return std::unexpected(os_error_text(errno));
  if (child == 0) become_program(null_device.fd, report.write_end, max_fd, candidates.data(), argv.data(), envp.data());

  ::close(report.write_end);
  report.write_end = -1;
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = ::read(report.read_end, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == sizeof error) return std::unexpected(os_error_text(error));
  return {};
}

std::expected<void, std::string> run_launch_plan(const std::vector<LaunchStep>& plan) {
  std::expected<void, std::string> last = std::unexpected(std::string("no program to open it with"));
  for (const auto& step : plan) {
    last = start_detached(step);
    if (last) return last;
  }
  return last;
}

}  // namespace zarvo
