/*
 * Supplies the updater tests with real files, archives, keys, certificates and a server. Keys,
 * signatures and certificates come from minisign and openssl, started through run_program with
 * their output discarded; a non-zero status becomes an exception. Archives are built in memory,
 * with libarchive or field by field where a sparse header is wanted, and gzipped. LoopbackServer
 * and its child process share two files, routes going one way and logged requests the other, while
 * the port comes back once over a pipe. Objects that own a directory or a process give it up in
 * their destructors.
 */
#include "test_support.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <stdexcept>

#include <cstdio>
#include <cstring>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

extern char** environ;

namespace zarvo_test {

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    auto p = fs::temp_directory_path() / ("updater-test-" + std::to_string(rd()));
    // False means the name is already taken, so another random one is tried; other failures throw
    // from the call itself. path_ is thus only ever a directory made here, which matters because
    // the destructor deletes it recursively.
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removal needs the owner's write and search rights on the directory, so they are restored
  // first, for this top level only. Errors go to ec and are dropped, as a destructor must not
  // throw them.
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
  // The length comes from len, since decoded bytes may include zeros that would end a C string
  // early.
  std::string out(reinterpret_cast<char*>(raw), len);
  g_free(raw);
  return out;
}

std::function<std::optional<std::string>(const char*)> env_lookup(std::map<std::string, std::string> vars) {
  // The closure owns the map, so it can outlive the caller's variables. A name that is not in the
  // map gives nullopt, while one set to "" gives an empty string.
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn call. The list must end
  // with a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // An exit with 3 returns 3; death by a signal returns -1, the same as a failed spawn or wait, so
  // callers need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::string file_text(const fs::path& p) {
  auto b = read_file(p);
  return {b.begin(), b.end()};
}

MinisignKey::MinisignKey() {
  // -W leaves the secret key without a password, so neither this step nor later signing waits for
  // input. dir_ is built before this body runs, and is removed again if the body throws.
  if (run_program({"minisign", "-G", "-W", "-p", (dir() / "key.pub").string(), "-s", (dir() / "key.sec").string()}) != 0)
    throw std::runtime_error("minisign -G failed");
}

std::string MinisignKey::pubkey_base64() const { return base64(file_text(dir() / "key.pub")); }

std::string MinisignKey::sign_file(const fs::path& file, bool legacy, const std::string& trusted_comment) const {
  // Each call overwrites the same signature file; the result is a copy of its text, so earlier
  // results stay valid.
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

std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry>& entries) {
  // libarchive writes into this fixed buffer and does not grow it, so the 64 MiB bound the
  // compressed archive.
  std::vector<std::uint8_t> out(64 << 20);
  size_t used = 0;
  archive* w = archive_write_new();
  archive_write_add_filter_gzip(w);
  archive_write_set_format_pax_restricted(w);
  // Keeps the last block from being padded, so the bytes end where the gzip stream ends.
  archive_write_set_bytes_in_last_block(w, 1);
  if (archive_write_open_memory(w, out.data(), out.size(), &used) != ARCHIVE_OK) throw std::runtime_error("tar open");
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size belongs to the header and must be set before it is written; libarchive accepts
        // no more data for the entry than this.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case TarEntry::Kind::directory: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.link_target.c_str());
        break;
    }
    archive_write_header(w, entry);
    if (!e.content.empty()) archive_write_data(w, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(w);
  archive_write_free(w);
  // used is final only after the close, which writes the end-of-archive blocks and the gzip
  // trailer.
  out.resize(used);
  return out;
}

std::vector<std::uint8_t> gzip_of(std::string_view data) {
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Room for the worst case lets the single Z_FINISH call below complete; anything but
  // Z_STREAM_END would mean a cut-off stream.
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

namespace {

void put_octal(char* field, std::size_t width, std::uint64_t value) {
  // Writes width - 1 zero-padded digits and a NUL: 0755 in a field of 8 becomes "0000755". The
  // value must fit those digits; 11 of them reach just under 8 GiB.
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
}

// GNU's base-256 form of a 12-byte number field, for what octal cannot hold.
void put_base256(char* field, std::uint64_t value) {
  // The high bit of the first byte marks the binary form. The number follows big-endian in bytes 1
  // to 11, so 0x0200 puts 2 in byte 10 and 0 in byte 11.
  field[0] = static_cast<char>(0x80);
  for (int i = 11; i >= 1; --i, value >>= 8) field[i] = static_cast<char>(value & 0xFF);
}

}  // namespace

// The tar is 2048 bytes whatever the apparent size: a header, one data block and two zero blocks.
// apparent_size must be at least 512, as the data block's offset is found by an unsigned
// subtraction. For 1048576 the offset is 1048064, so the data ends exactly at the file's end.
std::vector<std::uint8_t> make_sparse_tar_gz(const std::string& path, std::uint64_t apparent_size) {
  constexpr std::size_t block = 512;
  std::string tar(block, '\0');
  char* h = tar.data();
  // The name field has 100 bytes; copying at most 99 keeps a NUL at its end, and longer names are
  // cut.
  path.copy(h, 99);
  put_octal(h + 100, 8, 0755);
  put_octal(h + 108, 8, 0);
  put_octal(h + 116, 8, 0);
  put_octal(h + 124, 12, block);  // the bytes stored: one data block
  put_octal(h + 136, 12, 0);
  h[156] = 'S';
  std::memcpy(h + 257, "ustar  ", 8);
  put_base256(h + 386, apparent_size - block);  // the one data region's offset
  put_octal(h + 398, 12, block);
  put_base256(h + 483, apparent_size);
  // The checksum is defined with its own field read as eight spaces, so this comes after every
  // other field is filled and before the sum.
  std::memset(h + 148, ' ', 8);
  unsigned sum = 0;
  // Bytes count as unsigned: the 0x80 marker adds 128, where a signed char would subtract it.
  for (unsigned char c : tar) sum += c;
  std::snprintf(h + 148, 8, "%06o", sum);
  // Appending may move the string's buffer and leave h dangling, so the header has to be finished
  // by now.
  tar += std::string(block, 'x');
  tar += std::string(2 * block, '\0');
  return gzip_of(tar);
}

std::vector<std::string> names_with_prefix(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  // A directory that cannot be opened yields an empty list, not an exception. The order of names
  // is unspecified.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
  return out;
}

TestTls::TestTls(const fs::path& dir) {
  ca_cert = dir / "ca.crt";
  server_cert = dir / "server.crt";
  server_key = dir / "server.key";
  other_ca_cert = dir / "other-ca.crt";
  auto ca_key = (dir / "ca.key").string(), other_key = (dir / "other-ca.key").string();
  auto csr = (dir / "server.csr").string();
  auto ext = dir / "server.ext";
  write_file(ext, std::string("subjectAltName=IP:127.0.0.1,DNS:localhost\n"));
  auto ok = [](int rc) {
    if (rc != 0) throw std::runtime_error("openssl failed");
  };
  // Two self-signed CAs, of which only the first signs the server certificate below; the second
  // therefore fails to verify it.
  for (auto [key, cert, cn] : {std::tuple{ca_key, ca_cert.string(), "/CN=Updater Test CA"},
                               std::tuple{other_key, other_ca_cert.string(), "/CN=Other Test CA"}})
    ok(run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-subj", cn, "-days", "2"}));
  ok(run_program({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  server_key.string(), "-out", csr, "-subj", "/CN=localhost"}));
  ok(run_program({"openssl", "x509", "-req", "-in", csr, "-CA", ca_cert.string(), "-CAkey", ca_key, "-CAcreateserial",
                  "-out", server_cert.string(), "-days", "2", "-extfile", ext.string()}));
}

LoopbackServer::LoopbackServer(const fs::path& dir, const TestTls* tls) : tls_(tls != nullptr) {
  routes_ = dir / "routes.json";
  log_ = dir / "requests.log";
  // Both files exist before the child starts, so it finds a route table and requests() can read an
  // empty log.
  set_routes(nlohmann::json::object());
  write_file(log_, std::string());
  std::vector<std::string> argv{UPDATER_TEST_PYTHON, UPDATER_TEST_SERVER, "--routes", routes_.string(),
                                "--log", log_.string(), "--lifetime", "600"};
  if (tls) {
    argv.insert(argv.end(), {"--cert", tls->server_cert.string(), "--key", tls->server_key.string()});
  }
  // Taken only after the last insert into argv, which could move the strings.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or the read loop below would never see end of file if the
  // child died without printing a line.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start the test server");
  }
  pid_ = pid;
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (!line.starts_with("PORT ")) throw std::runtime_error("test server did not start: " + line);
  // The child's first line carries its port: "PORT 40123" gives 40123. Reading it blocks until the
  // child has printed.
  port_ = std::stoi(line.substr(5));
}

LoopbackServer::~LoopbackServer() {
  // pid_ starts at -1, and kill with -1 would signal every process the user may signal. The wait
  // reaps the child, so it is gone before its directory is removed.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void LoopbackServer::set_routes(const nlohmann::json& routes) {
  auto tmp = routes_;
  // Written beside the target and renamed over it, so a running server reads either the old table
  // or the new one, never half a file.
  tmp += ".new";
  write_file(tmp, routes.dump());
  fs::rename(tmp, routes_);
}

std::string LoopbackServer::url(const std::string& path) const {
  // path is appended as it stands, so it needs its leading slash; an empty one gives the bare base
  // address.
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<nlohmann::json> LoopbackServer::requests() const {
  auto bytes = read_file(log_);
  std::vector<nlohmann::json> out;
  // The log holds one JSON object per line and is read afresh on each call.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

}  // namespace zarvo_test
