// Helpers shared by the updater tests: temporary directories, files, Base64,
// and real minisign keys and signatures made with the minisign program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo_test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::uint8_t> read_file(const fs::path& p);
void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes);
void write_file(const fs::path& p, const std::string& text);
std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);
std::vector<std::uint8_t> bytes_of(const std::string& text);

// An environment made of the given variables only.
std::function<std::optional<std::string>(const char*)> env_lookup(std::map<std::string, std::string> vars);

// Runs a program with arguments (no shell); returns its exit status.
int run_program(const std::vector<std::string>& argv);

// A key pair made by "minisign -G" in a directory of its own.
class MinisignKey {
 public:
  MinisignKey();
  // Base64 of the public-key file, as the updater settings hold it.
  std::string pubkey_base64() const;
  // Base64 of the signature file for the file at path; legacy = "-l".
  std::string sign_file(const fs::path& file, bool legacy = false,
                        const std::string& trusted_comment = "timestamp:0\tfile:package") const;
  std::string sign(const std::vector<std::uint8_t>& data, bool legacy = false) const;
  const fs::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// One entry of a gzip-compressed tar archive made with libarchive.
struct TarEntry {
  std::string path;
  std::string content;
  unsigned mode = 0644;
  enum class Kind { file, directory, symlink } kind = Kind::file;
  std::string link_target;

  static TarEntry file(std::string path, std::string content, unsigned mode) {
    return {std::move(path), std::move(content), mode, Kind::file, {}};
  }
  static TarEntry directory(std::string path) { return {std::move(path), {}, 0755, Kind::directory, {}}; }
  static TarEntry symlink(std::string path, std::string target) {
    return {std::move(path), {}, 0777, Kind::symlink, std::move(target)};
  }
};
std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry>& entries);

// The bytes as one gzip member.
std::vector<std::uint8_t> gzip_of(std::string_view data);

// A gzip-compressed tar archive of one old-GNU sparse file of that apparent
// size whose last 512 bytes are "x" and the rest a hole: a package of a few
// hundred bytes that unpacks to any size.
std::vector<std::uint8_t> make_sparse_tar_gz(const std::string& path, std::uint64_t apparent_size);

// Names in dir that begin with prefix.
std::vector<std::string> names_with_prefix(const fs::path& dir, const std::string& prefix);

// A test CA and a server certificate for 127.0.0.1 and localhost, made with
// the openssl program.
struct TestTls {
  explicit TestTls(const fs::path& dir);
  fs::path ca_cert, server_cert, server_key, other_ca_cert;
};

// The loopback server of update_server.py: routes from a JSON object
// (path -> {"status", "body" | "body_file", "headers", "slow"}), requests
// logged.  Killed (by its own pid) when the object goes.
class LoopbackServer {
 public:
  LoopbackServer(const fs::path& dir, const TestTls* tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void set_routes(const nlohmann::json& routes);
  std::string url(const std::string& path) const;
  int port() const { return port_; }
  // Every request so far: {"path", "version", "headers"} (header names lower case).
  std::vector<nlohmann::json> requests() const;

 private:
  fs::path routes_, log_;
  bool tls_ = false;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace zarvo_test
