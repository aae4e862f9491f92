// The update manifest as an endpoint serves it.
#include "fuzz_input.hpp"
#include "updater/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto body = zarvo::parse_json_body(fuzz::as_text(data, size));
  if (!body) return 0;
  auto manifest = zarvo::parse_update_manifest(*body);
  if (!manifest) return 0;
  (void)zarvo::pick_platform_entry(*manifest, "linux", "x86_64", zarvo::PackageKind::appimage);
  (void)(manifest->version > zarvo::SemVer::parse("0.1.1").value());
  return 0;
}
