// Download, verification and installation of a 100 MB signed package from a
// loopback HTTPS server: wall time, peak memory over the idle process, and
// verification throughput next to "minisign -V" on the same file.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include <sys/resource.h>

#include "../../tests/updater/test_support.hpp"
#include "updater/appimage_replace.hpp"
#include "updater/minisign_verify.hpp"
#include "updater/update_download.hpp"

using namespace zarvo_test;
using Clock = std::chrono::steady_clock;

namespace {

// On Linux ru_maxrss is in KiB and is a high-water mark: it never falls when memory is freed. A
// difference of two readings therefore shows only growth beyond the earlier peak.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  // The size is in decimal megabytes, so 100 means 100000000 bytes; the MB/s figures below divide
  // by the same unit.
  const std::size_t size_mb = argc > 1 ? std::stoul(argv[1]) : 100;
  const std::size_t size = size_mb * 1000 * 1000;
  TempDir dir;
  TestTls tls(dir.path());
  MinisignKey key;

  // The package goes straight to disk so that this process never holds it.
  const auto package_file = dir.path() / "package.AppImage";
  {
    std::ofstream out(package_file, std::ios::binary);
    // The fixed seed gives the same package bytes on every run, and random content leaves nothing
    // for compression to gain.
    std::mt19937_64 rng(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t written = 0; written < size;) {
      for (auto& w : block) w = rng();
      // A block is 131072 words of 8 bytes, or 1048576 bytes. For 100 MB that is 95 full blocks
      // and a last write of 385280 bytes. The enclosing scope then closes the stream, so the file
      // is complete before it is signed.
      std::size_t n = std::min(size - written, block.size() * sizeof(std::uint64_t));
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  zarvo::UpdateCandidate candidate;
  candidate.signature = key.sign_file(package_file);
  candidate.pubkey = key.pubkey_base64();
  fs::create_directories(dir.path() / "server");
  LoopbackServer server(dir.path() / "server", &tls);
  server.set_routes({{"/pkg", {{"status", 200}, {"body_file", package_file.string()}}}});
  candidate.download_url = zarvo::parse_absolute_url(server.url("/pkg")).value();
  const auto target = dir.path() / "Ferrowind.AppImage";
  // An existing file stands at the target, so the install step replaces something, as an update
  // does.
  write_file(target, std::string("old"));
  candidate.install_path = target.string();
  const auto ca = tls.ca_cert.string();
  // Stands in for the process environment: the loopback server's certificate authority is offered,
  // temporary files are pointed into the test directory, and every other name reads as unset. It
  // holds dir by reference and so must not outlive it.
  zarvo::EnvLookup env = [ca, &dir](const char* name) -> std::optional<std::string> {
    std::string_view n(name);
    if (n == "SSL_CERT_FILE") return ca;
    if (n == "TMPDIR") return dir.path().string();
    return std::nullopt;
  };

  // Taken after all the setup, so that memory used for making and signing the package belongs to
  // the baseline.
  const long idle_kib = peak_rss_kib();
  auto start = Clock::now();
  auto package = zarvo::download_update(candidate, nullptr, env);
  // The clock is read before the result is checked, which keeps error handling out of the timing.
  const double download_and_verify_s = seconds_since(start);
  if (!package) {
    std::fprintf(stderr, "download failed: %s\n", package.error().message.c_str());
    return 1;
  }
  auto install_start = Clock::now();
  zarvo::ReplaceOptions options;
  options.env = env;
  auto installed = zarvo::replace_appimage(target, package->bytes(), options);
  const double install_s = seconds_since(install_start);
  const double total_s = seconds_since(start);
  if (!installed) {
    std::fprintf(stderr, "install failed: %s\n", installed.error().message.c_str());
    return 1;
  }
  // Read before the separate verification runs below, so their memory does not count towards the
  // update's peak.
  const long peak_kib = peak_rss_kib();

  // Verification alone, in memory, against the minisign program on the file.
  auto verify_start = Clock::now();
  // The package is already in memory, so this times no file reading, whereas the minisign figure
  // below includes starting the program and reading the file.
  auto verified = zarvo::verify_update_signature(package->bytes(), candidate.signature, candidate.pubkey);
  const double verify_s = seconds_since(verify_start);
  if (!verified) return 1;
  auto sig_file = dir.path() / "package.minisig";
  // The candidate carries the signature in base64, while the minisign program expects the decoded
  // signature file.
  write_file(sig_file, unbase64(candidate.signature));
  auto tool_start = Clock::now();
  int rc = run_program({"minisign", "-V", "-q", "-p", (key.dir() / "key.pub").string(), "-m", package_file.string(),
                        "-x", sig_file.string()});
  const double tool_s = seconds_since(tool_start);
  if (rc != 0) return 1;

  const double mb = static_cast<double>(size) / 1e6;
  std::printf("package: %.0f MB over loopback HTTPS\n", mb);
  std::printf("download+verify: %.3f s, install: %.3f s, total: %.3f s\n", download_and_verify_s, install_s, total_s);
  std::printf("peak memory over idle: %.1f MB (package %.1f MB)\n", (peak_kib - idle_kib) / 1024.0, mb);
  // The ratio is the tool's time over ours, so above 1 means the in-memory check is faster. With
  // 100 MB, 0.10 s here and 0.15 s for the tool, it prints 1000 MB/s, 667 MB/s and 1.50.
  std::printf("verification: %.0f MB/s in memory; minisign -V on the file: %.0f MB/s (ratio %.2f)\n", mb / verify_s,
              mb / tool_s, tool_s / verify_s);
  return 0;
}
