/*
 * Reads a response body as JSON, turns it into a manifest and chooses the one entry that fits a
 * platform. The JSON value keeps just the last of repeated keys, so parsing records the repeats on
 * the side and the manifest step refuses those that touch a field it reads. Data passes from
 * parse_json_body to parse_update_manifest to pick_platform_entry, and no state is kept between
 * calls. Every failure comes back as an error value carrying the message text.
 */
#include "updater/update_manifest.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "shell/base/json_text.hpp"
#include "updater/json_type_errors.hpp"

namespace zarvo {
namespace {

// The outer result carries a type error and the inner optional carries absence. A missing key and
// a JSON null both give an empty optional, while an empty string counts as present.
UpdateResult<std::optional<std::string>> optional_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return std::unexpected(invalid_type(*it, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

// Both fields are checked for presence and type before the URL is parsed, so a missing signature
// is reported ahead of a malformed URL.
UpdateResult<UpdatePlatformEntry> read_entry(const nlohmann::json& object, const std::vector<std::string>& duplicates = {}) {
  if (!object.is_object()) return std::unexpected(invalid_type(object, "struct ReleaseManifestPlatform"));
  // The object no longer shows a repeat, so this list is the one trace of it. Repeats of other
  // keys are ignored, as those keys are never read.
  for (const auto& key : duplicates)
    if (key == "url" || key == "signature") return update_error("duplicate field `" + key + "`");
  UpdatePlatformEntry entry;
  for (const char* key : {"url", "signature"}) {
    auto it = object.find(key);
    if (it == object.end()) return update_error(std::string("missing field `") + key + "`");
    if (!it->is_string()) return std::unexpected(invalid_type(*it, "a string"));
  }
  auto url = parse_absolute_url(object["url"].get<std::string>());
  if (!url) return std::unexpected(url.error());
  entry.url = std::move(*url);
  entry.signature = object["signature"].get<std::string>();
  return entry;
}

// Text that ends too early gives false instead of a read past the end, so a true result also tells
// the caller that these positions exist.
bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  return std::all_of(s.begin() + at, s.begin() + at + n, [](unsigned char c) { return std::isdigit(c); });
}

// Checks nothing itself: digits() must have accepted the same range first.
int number(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

UpdateResult<JsonBody> parse_json_body(std::string_view body) {
  JsonBody out;
  // One frame per open object or array: the key it stands under in its
  // parent object, and the keys it has had so far.
  struct Frame {
    bool object;
    std::string under;
    std::set<std::string> keys;
    // The key read most recently, which names the next object or array opened directly inside this
    // frame.
    std::string last_key;
  };
  std::vector<Frame> open;
  auto track = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start || event == E::array_start) {
      // A container inside an array, or the root, has no key and gets an empty one.
      std::string under = !open.empty() && open.back().object ? open.back().last_key : std::string();
      open.push_back(Frame{event == E::object_start, std::move(under), {}, {}});
    } else if ((event == E::object_end || event == E::array_end) && !open.empty()) {
      open.pop_back();
    } else if (event == E::key && !open.empty() && parsed.is_string()) {
      Frame& frame = open.back();
      frame.last_key = parsed.get<std::string>();
      // The insert fails when the key is already in this object, so a key written three times is
      // recorded twice.
      if (frame.keys.insert(frame.last_key).second) return true;
      // The depth tells where the repeat is: one open frame is the top level, three are the root,
      // "platforms" and one entry. For {"platforms":{"a":{"url":1,"url":2}}} the second "url"
      // arrives with three frames open and is filed under "a".
      if (open.size() == 1) {
        out.duplicate_keys.push_back(frame.last_key);
      } else if (open.size() == 3 && open[0].object && open[1].object && open[1].under == "platforms") {
        out.entry_duplicate_keys[frame.under].push_back(frame.last_key);
      }
    }
    // True tells the parser to keep the value; tracking never alters the parsed result.
    return true;
  };
  auto value = parse_outside_json(body, track);
  if (!value) return update_error("error decoding response body: " + value.error());
  out.value = std::move(*value);
  return out;
}

// The shortest accepted text has 20 characters, 19 for date and time plus a "Z". That length is
// tested before any separator is indexed, so the fixed positions below are in range.
bool is_rfc3339_date_time(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2))
    return false;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
  if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) return false;
  int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
  int hour = number(s, 11, 2), minute = number(s, 14, 2), second = number(s, 17, 2);
  static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // February gets its 29th day in leap years: 2024-02-29 passes, 2023-02-29 does not.
  if (day > month_days[month - 1] + (month == 2 && leap(year) ? 1 : 0)) return false;
  // Second 60 is let through for leap seconds.
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    std::size_t start = ++at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    // A dot needs at least one digit after it.
    if (at == start) return false;
  }
  if (at == s.size()) return false;
  if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
  if (s[at] != '+' && s[at] != '-') return false;
  // The offset takes six characters and must end the text: in "2024-02-29T12:00:00+02:00" it
  // starts at 19 and the size is 25.
  if (at + 6 != s.size() || !digits(s, at + 1, 2) || s[at + 3] != ':' || !digits(s, at + 4, 2)) return false;
  return number(s, at + 1, 2) <= 23 && number(s, at + 4, 2) <= 59;
}

UpdateResult<UpdateManifest> parse_update_manifest(const JsonBody& body) {
  const auto& doc = body.value;
  if (!doc.is_object()) return std::unexpected(invalid_type(doc, "struct RemoteRelease"));
  static constexpr std::string_view known[] = {"version", "name", "notes", "pub_date", "platforms", "url", "signature"};
  // "name" is another spelling of "version", so its repeat is reported under that name. Unknown
  // keys may repeat freely.
  for (const auto& key : body.duplicate_keys)
    if (std::find(std::begin(known), std::end(known), key) != std::end(known))
      return update_error("duplicate field `" + (key == "name" ? std::string("version") : key) + "`");

  auto version_it = doc.find("version");
  auto name_it = doc.find("name");
  if (version_it != doc.end() && name_it != doc.end()) return update_error("duplicate field `version`");
  if (version_it == doc.end()) version_it = name_it;
  if (version_it == doc.end()) return update_error("missing field `version`");
  if (!version_it->is_string()) return std::unexpected(invalid_type(*version_it, "a string"));
  // This view points into the document held by `body`, so trimming "vv1.2.3" to "1.2.3" copies
  // nothing.
  std::string_view version_text = version_it->get_ref<const std::string&>();
  while (version_text.starts_with('v')) version_text.remove_prefix(1);

  UpdateManifest manifest;
  auto version = SemVer::parse(version_text);
  if (!version) return update_error(version.error());
  manifest.version = std::move(*version);

  auto notes = optional_text(doc, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = std::move(*notes);
  auto date = optional_text(doc, "pub_date");
  if (!date) return std::unexpected(date.error());
  // An empty date string is present but not a date, so it fails here, unlike null.
  if (*date && !is_rfc3339_date_time(**date)) return update_error("input contains invalid characters");
  manifest.pub_date = std::move(*date);

  // When "platforms" exists, a top-level "url" or "signature" is not looked at. Null is refused
  // here rather than taken as absent, and one bad entry fails the whole manifest, even if it
  // belongs to another platform.
  if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object()) return std::unexpected(invalid_type(*platforms, "a map"));
    std::map<std::string, UpdatePlatformEntry> entries;
    for (const auto& [key, value] : platforms->items()) {
      auto duplicates = body.entry_duplicate_keys.find(key);
      auto entry = duplicates == body.entry_duplicate_keys.end() ? read_entry(value) : read_entry(value, duplicates->second);
      if (!entry) return std::unexpected(entry.error());
      entries.emplace(key, std::move(*entry));
    }
    manifest.platforms = std::move(entries);
    return manifest;
  }
  auto url = doc.find("url");
  if (url == doc.end() || url->is_null()) return update_error("the `url` field was not set on the updater response");
  auto signature = doc.find("signature");
  if (signature == doc.end() || signature->is_null())
    return update_error("the `signature` field was not set on the updater response");
  // Wrapping the two values in an object puts them through the same checks as a platform entry.
  // Repeats of either were already refused above.
  auto entry = read_entry(nlohmann::json{{"url", *url}, {"signature", *signature}});
  if (!entry) return std::unexpected(entry.error());
  manifest.single = std::move(*entry);
  return manifest;
}

std::vector<std::string> platform_keys(std::string_view os_name, std::string_view arch,
                                       std::optional<PackageKind> kind) {
  std::string base = std::string(os_name) + "-" + std::string(arch);
  std::vector<std::string> keys;
  if (kind) keys.push_back(base + "-" + std::string(package_kind_text(*kind)));
  keys.push_back(base);
  return keys;
}

// Returns a copy of the first match, so the key order from platform_keys is the order of
// preference. A single entry is returned without looking at the platform at all.
UpdateResult<UpdatePlatformEntry> pick_platform_entry(const UpdateManifest& manifest, std::string_view os_name,
                                                      std::string_view arch, std::optional<PackageKind> kind) {
  if (!manifest.platforms) {
    if (manifest.single) return *manifest.single;
    return update_error("the `url` field was not set on the updater response");
  }
  auto keys = platform_keys(os_name, arch, kind);
  for (const auto& key : keys)
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  std::string list = "[";
  // For "linux" and "x86_64" without a kind, the list reads ["linux-x86_64"].
  for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", \"" : "\"") + keys[i] + "\"";
  list += "]";
  return update_error("None of the fallback platforms `" + list + "` were found in the response `platforms` object");
}

}  // namespace zarvo
