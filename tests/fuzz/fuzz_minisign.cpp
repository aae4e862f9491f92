// Minisign texts.  Input: the signature's Base64 text, a line feed, the
// public key's Base64 text, a line feed, then the package.
#include <cstdint>
#include <span>

#include "fuzz_input.hpp"
#include "updater/minisign_verify.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  const std::string_view signature = fuzz::take_line(rest);
  const std::string_view pubkey = fuzz::take_line(rest);
  const std::span package(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  (void)zarvo::verify_update_signature(package, signature, pubkey);
  return 0;
}
