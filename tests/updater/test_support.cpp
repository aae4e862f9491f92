#include "test_support.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zarvo_test {

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    auto p = fs::temp_directory_path() / ("updater-test-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void write_file(const fs::path& p, const std::string& text) { write_file(p, bytes_of(text)); }

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string base64(const std::string& bytes) {
  gchar* enc = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(enc);
  g_free(enc);
  return out;
}

std::string unbase64(const std::string& text) {
  gsize len = 0;
  guchar* raw = g_base64_decode(text.c_str(), &len);
  std::string out(reinterpret_cast<char*>(raw), len);
  g_free(raw);
  return out;
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::string file_text(const fs::path& p) {
  auto b = read_file(p);
  return {b.begin(), b.end()};
}

MinisignKey::MinisignKey() {
  if (run_program({"minisign", "-G", "-W", "-p", (dir() / "key.pub").string(), "-s", (dir() / "key.sec").string()}) != 0)
    throw std::runtime_error("minisign -G failed");
}

std::string MinisignKey::pubkey_base64() const { return base64(file_text(dir() / "key.pub")); }

std::string MinisignKey::sign_file(const fs::path& file, bool legacy, const std::string& trusted_comment) const {
  auto sig = dir() / "out.minisig";
  std::vector<std::string> argv{"minisign", "-S", "-s", (dir() / "key.sec").string(), "-m", file.string(),
                                "-x", sig.string(), "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  if (run_program(argv) != 0) throw std::runtime_error("minisign -S failed");
  return base64(file_text(sig));
}

std::string MinisignKey::sign(const std::vector<std::uint8_t>& data, bool legacy) const {
  auto file = dir() / "data.bin";
  write_file(file, data);
  return sign_file(file, legacy);
}

}  // namespace zarvo_test
