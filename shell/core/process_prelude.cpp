#include "shell/core/process_prelude.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace zarvo::prelude {

namespace {

struct Facts {
  std::vector<std::string> args;
  std::expected<std::string, std::string> executable = std::unexpected(std::string("not determined"));
};

// Never destroyed: the process ends with _exit while other threads may still
// read these.
Facts* g_facts = nullptr;
std::once_flag g_once;

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one; no
    // O_CLOEXEC: the standard streams are inherited by programs we start.
    int got = open("/dev/null", O_RDWR);
    if (got >= 0 && got != fd) close(got);
  }
}

void child_after_fork() { restore_child_signals(); }

std::expected<std::string, std::string> resolve_executable() {
  char buf[PATH_MAX];
  if (realpath("/proc/self/exe", buf) == nullptr) return std::unexpected(std::string(std::strerror(errno)));
  return std::string(buf);
}

std::vector<std::string> args_from_proc() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::string cur;
  for (char c : all) {
    if (c == '\0') {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

void run_prelude(int argc, char** argv) {
  std::call_once(g_once, [&] {
    open_closed_standard_streams();
    signal(SIGPIPE, SIG_IGN);
    // Every fork()ed child (exec'd programs included) starts with the default
    // SIGPIPE handling again; posix_spawn callers reset it themselves.
    pthread_atfork(nullptr, nullptr, child_after_fork);
    // Still single-threaded here: the only safe moment for setenv.
    setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 0);
    setenv("SSL_CERT_DIR", "/etc/ssl/certs", 0);
    auto* facts = new Facts;
    if (argv != nullptr) {
      for (int i = 0; i < argc; ++i) facts->args.emplace_back(argv[i] ? argv[i] : "");
    } else {
      facts->args = args_from_proc();
    }
    facts->executable = resolve_executable();
    g_facts = facts;
  });
}

// glibc hands (argc, argv, envp) to .init_array functions.
void init_array_entry(int argc, char** argv, char** /*envp*/) { run_prelude(argc, argv); }

}  // namespace

__attribute__((section(".init_array"), used)) static void (*const prelude_entry)(int, char**, char**) =
    &init_array_entry;

void ensure_run() { run_prelude(0, nullptr); }

const std::vector<std::string>& process_args() {
  ensure_run();
  return g_facts->args;
}

const std::expected<std::string, std::string>& starting_executable() {
  ensure_run();
  return g_facts->executable;
}

void restore_child_signals() noexcept { signal(SIGPIPE, SIG_DFL); }

}  // namespace zarvo::prelude
