#include "shell/core/semver.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace zarvo {
namespace {

bool is_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view what) {
  if (part.empty()) return std::unexpected("empty string, expected a semver version");
  if (!is_digits(part)) return std::unexpected("unexpected character in " + std::string(what) + " version number");
  if (part.size() > 1 && part[0] == '0')
    return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || ptr != part.data() + part.size())
    return std::unexpected("value of " + std::string(what) + " version number exceeds u64::MAX");
  return value;
}

std::expected<void, std::string> check_identifiers(std::string_view list, bool pre) {
  const char* what = pre ? "pre-release" : "build metadata";
  for (auto id : split_dots(list)) {
    if (id.empty()) return std::unexpected(std::string("empty identifier segment in ") + what);
    if (!std::all_of(id.begin(), id.end(), is_ident_char))
      return std::unexpected(std::string("unexpected character in ") + what + " identifier");
    if (pre && id.size() > 1 && id[0] == '0' && is_digits(id))
      return std::unexpected("invalid leading zero in pre-release identifier");
  }
  return {};
}

std::string_view strip_leading_zeros(std::string_view s) {
  auto first = s.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Dot-separated identifiers, left to right: numeric ones by value (below
// alphanumeric ones), others by bytes; a longer list ranks higher.  Build
// metadata may carry leading zeros, so at equal value the longer text wins
// (pre-release identifiers never have them).
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  auto xs = split_dots(a), ys = split_dots(b);
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    bool xn = is_digits(xs[i]), yn = is_digits(ys[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (xn && yn) {
      auto xv = strip_leading_zeros(xs[i]), yv = strip_leading_zeros(ys[i]);
      c = xv.size() <=> yv.size();
      if (c == 0) c = compare_bytes(xv, yv);
      if (c == 0) c = xs[i].size() <=> ys[i].size();
    } else if (xn != yn) {
      c = xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      c = compare_bytes(xs[i], ys[i]);
    }
    if (c != 0) return c;
  }
  return xs.size() <=> ys.size();
}

// Semantic Versioning 2.0.0 pre-release precedence; an empty list (a release)
// ranks above any pre-release.
std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return compare_identifiers(a, b);
}

// Build metadata as a final tie-break.  No metadata is one empty identifier,
// which counts as numeric, so any metadata ranks above none.
std::strong_ordering compare_build(std::string_view a, std::string_view b) { return compare_identifiers(a, b); }

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  if (text.empty()) return std::unexpected("empty string, expected a semver version");
  std::string_view core = text, pre, build;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    if (build.empty()) return std::unexpected("empty identifier segment in build metadata");
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (pre.empty()) return std::unexpected("empty identifier segment in pre-release");
  }
  auto parts = split_dots(core);
  if (parts.size() < 3) return std::unexpected("unexpected end of input while parsing version number");
  if (parts.size() > 3) return std::unexpected("unexpected character '.' after patch version number");
  SemVer v;
  static constexpr const char* names[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], names[i]);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  if (!pre.empty())
    if (auto ok = check_identifiers(pre, true); !ok) return std::unexpected(ok.error());
  if (!build.empty())
    if (auto ok = check_identifiers(build, false); !ok) return std::unexpected(ok.error());
  v.pre = std::string(pre);
  v.build = std::string(build);
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (auto c = compare_pre(a.pre, b.pre); c != 0) return c;
  return compare_build(a.build, b.build);
}

}  // namespace zarvo
