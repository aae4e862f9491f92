/*
 * Compiles a glob text into tokens and matches texts against them without recursion. Parsing joins
 * neighbouring plain characters into one literal and neighbouring stars into one run, and a
 * pattern without wildcards drops its tokens and is compared whole. Matching moves through tokens
 * and text together and, on a mismatch, goes back only to the last star.
 */
#include "permissions/glob_pattern.hpp"

#include <limits>

#include <glib.h>

namespace zarvo {
namespace {

// A byte that does not start a valid UTF-8 sequence counts as one character of
// its own, which no range admits.
constexpr char32_t invalid_char = std::numeric_limits<char32_t>::max();

// Decodes the character at pos and moves pos past it.  pos < text.size().
char32_t next_char(std::string_view text, std::size_t& pos) {
  const char* start = text.data() + pos;
  // The remaining length bounds the decoder, so a sequence cut off at the end of the view is
  // reported instead of read past.
  const auto left = static_cast<gssize>(text.size() - pos);
  const gunichar c = g_utf8_get_char_validated(start, left);
  // GLib returns -1 for a bad sequence and -2 for an incomplete one. Moving on by one byte keeps
  // the calling loops advancing.
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
    pos += 1;
    return invalid_char;
  }
  pos += static_cast<std::size_t>(g_utf8_next_char(start) - start);
  return static_cast<char32_t>(c);
}

}  // namespace

std::expected<GlobPattern, std::string> GlobPattern::parse(std::string_view text) {
  GlobPattern pattern;
  pattern.text_ = std::string(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t char_start = pos;
    const char32_t c = next_char(text, pos);
    if (c == U'*') {
      pattern.plain_ = false;
      // "**" means the same as "*". Folding them lets matches() recognise a closing star by its
      // being the last token.
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Token::Kind::any_run) {
        pattern.tokens_.push_back({Token::Kind::any_run, {}, {}, false});
      }
    } else if (c == U'?') {
      pattern.plain_ = false;
      pattern.tokens_.push_back({Token::Kind::any_char, {}, {}, false});
    } else if (c == U'[') {
      pattern.plain_ = false;
      Token set{Token::Kind::char_set, {}, {}, false};
      bool closed = false;
      bool first_item = true;
      if (pos < text.size() && (text[pos] == '!' || text[pos] == '^')) {
        set.negated = true;
        ++pos;
      }
      while (pos < text.size()) {
        const char32_t first = next_char(text, pos);
        // A "]" in first place, also after the negation mark, is a member: "[]a]" holds "]" and
        // "a", while "[]" counts as unclosed.
        if (first == U']' && !first_item) {
          closed = true;
          break;
        }
        first_item = false;
        char32_t last = first;
        // A "-" makes a range only if something other than "]" follows it. "[a-c]" gives the range
        // a to c, whereas "[a-]" gives two single members, "a" and "-", each stored as a range
        // from itself to itself.
        if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
          ++pos;
          last = next_char(text, pos);
          if (last < first) {
            return std::unexpected("invalid glob pattern `" + std::string(text) + "`: reversed range in a character class");
          }
        }
        set.ranges.push_back({first, last});
      }
      if (!closed) {
        return std::unexpected("invalid glob pattern `" + std::string(text) + "`: unclosed character class");
      }
      pattern.tokens_.push_back(std::move(set));
    } else {
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Token::Kind::literal) {
        pattern.tokens_.push_back({Token::Kind::literal, {}, {}, false});
      }
      // The source bytes are copied, not the decoded character, so a byte that is not valid UTF-8
      // still matches itself in a literal.
      pattern.tokens_.back().literal.append(text.substr(char_start, pos - char_start));
    }
  }
  if (pattern.plain_) pattern.tokens_.clear();  // matched by comparing text_
  return pattern;
}

// A failed set test has already moved pos, so the caller passes a copy and takes it over only on
// success.
bool GlobPattern::token_matches_at(const Token& token, std::string_view text, std::size_t& pos) const {
  switch (token.kind) {
    case Token::Kind::literal:
      if (text.substr(pos).starts_with(token.literal)) {
        pos += token.literal.size();
        return true;
      }
      return false;
    case Token::Kind::any_char:
      if (pos >= text.size()) return false;
      next_char(text, pos);
      return true;
    case Token::Kind::char_set: {
      if (pos >= text.size()) return false;
      const char32_t c = next_char(text, pos);
      bool in_set = false;
      for (const Range& range : token.ranges) {
        // A set in the pattern may itself hold invalid_char, so the range test alone would not
        // keep it out. Such a byte fails "[a-z]" and passes "[!a-z]".
        if (c != invalid_char && c >= range.first && c <= range.last) {
          in_set = true;
          break;
        }
      }
      return in_set != token.negated;
    }
    // Runs are handled in matches(), which has to remember where they began.
    case Token::Kind::any_run:
      break;
  }
  return false;
}

bool GlobPattern::matches(std::string_view text) const {
  if (plain_) return text == text_;
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::size_t ti = 0;
  std::size_t pos = 0;
  // For "a*bc" on "abbc" the star is noted at position 1. "bc" fails there, the star takes one
  // "b", and "bc" then fits at 2 and ends the text.
  std::size_t star_ti = none;
  std::size_t star_pos = 0;
  // Each run between stars is matched at its leftmost place; on a mismatch
  // the last star takes one more character and the run is tried again.
  for (;;) {
    if (ti < tokens_.size()) {
      const Token& token = tokens_[ti];
      if (token.kind == Token::Kind::any_run) {
        // A closing star accepts whatever is left, even nothing.
        if (ti + 1 == tokens_.size()) return true;
        star_ti = ti;
        star_pos = pos;
        ++ti;
        continue;
      }
      std::size_t next = pos;
      if (token_matches_at(token, text, next)) {
        pos = next;
        ++ti;
        continue;
      }
    } else if (pos == text.size()) {
      return true;
    }
    // Also reached when the tokens run out before the text: "*a" on "aba" first stops after the
    // leading "a", then retries until the last one. Without a star, or with no text left for it to
    // take, the match fails.
    if (star_ti == none || star_pos >= text.size()) return false;
    next_char(text, star_pos);
    pos = star_pos;
    ti = star_ti + 1;
  }
}

}  // namespace zarvo
