// Update URLs: reading, the endpoint expansion, and the written form, which
// libcurl reads up to a NUL and so must hold no control character.
#include <algorithm>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "updater/endpoint.hpp"

namespace {

void check_written(const zarvo::AbsoluteUrl& url) {
  if (std::ranges::any_of(url.text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto url = zarvo::parse_absolute_url(fuzz::as_text(data, size));
  if (!url) return 0;
  check_written(*url);
  const zarvo::EndpointValues values{zarvo::SemVer::parse("0.1.1-rc.1+b.2").value(), "linux", "x86_64",
                                     zarvo::PackageKind::appimage};
  if (auto expanded = zarvo::expand_endpoint(*url, values)) check_written(*expanded);
  return 0;
}
