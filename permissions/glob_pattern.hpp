// Glob patterns for labels and scope texts: "*" any run of characters ("/"
// included), "?" one character, "[...]" one character of a set ("[!...]" or
// "[^...]" for the complement, "a-z" ranges).  A pattern matches the whole
// text, case-sensitively; characters are UTF-8 code points.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

class GlobPattern {
 public:
  // Error: the reason, naming the pattern text.
  static std::expected<GlobPattern, std::string> parse(std::string_view text);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { literal, any_char, any_run, char_set } kind;
    std::string literal;        // literal
    std::vector<Range> ranges;  // char_set
    bool negated = false;       // char_set
  };

  bool token_matches_at(const Token& token, std::string_view text, std::size_t& pos) const;

  std::string text_;
  std::vector<Token> tokens_;
  bool plain_ = true;  // no wildcard at all: an exact comparison
};

}  // namespace zarvo
