#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The longest pattern, in bytes, that the engine accepts by default; a longer one fails there.
constexpr std::size_t kLikePatternLimit = 50000;

} // namespace platform
