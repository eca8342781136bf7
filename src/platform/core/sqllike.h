#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// SQLite's LIKE without ESCAPE, as its built-in function matches: "%" any run of characters, "_"
// one character, letters A-Z and a-z alike and every other character only itself; both texts end
// at their first NUL byte, as the engine reads them. For rows kept in memory, so that they are
// chosen exactly as the statement would choose them.
bool likeMatches(std::string_view pattern, std::string_view text);

// A pattern prepared once to be matched against many texts, answering as likeMatches() does. A
// pattern that is only a piece of ASCII between two "%" is a search for that piece.
class LikePattern {
public:
    explicit LikePattern(std::string pattern);
    bool matches(std::string_view text) const;

private:
    std::string m_pattern;
    // The piece between the two "%", lowered, when that is the whole pattern.
    std::optional<std::string> m_piece;
    bool m_hasLetters = false;
};

// A text found in another as whole parts: where the text begins or ends with a digit 0-9, the
// character beside the place it is found is no digit, so that no number is cut in two ("2026/1"
// is in "2026/1/5" but not in "2026/12/5"). Every character counts as itself, case included; the
// other text ends at its first NUL byte, as the engine reads it. For rows kept in memory, answering
// as the statement's GLOB patterns do.
class WholePartsPattern {
public:
    explicit WholePartsPattern(std::string text);
    bool matches(std::string_view text) const;
    // GLOB patterns of which a text matches one exactly when it matches here.
    std::vector<std::string> globPatterns() const;

private:
    std::string m_text;
    bool m_ascii = true;
    bool m_digitFirst = false;
    bool m_digitLast = false;
    // The text's characters as the engine reads them, when it is not plain ASCII.
    std::vector<std::uint32_t> m_chars;
};

// The longest pattern, in bytes, that the engine accepts by default; a longer one fails there.
constexpr std::size_t kLikePatternLimit = 50000;

} // namespace platform
