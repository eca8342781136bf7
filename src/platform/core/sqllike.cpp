#include "platform/core/sqllike.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

// A text as the engine walks it: UTF-8 read leniently, ended by its end or a NUL byte.
struct Cursor {
    const unsigned char* at;
    const unsigned char* end;

    unsigned char peek() const { return at < end ? *at : 0; }

    // The next character, 0 at the end; malformed sequences read as the engine reads them.
    std::uint32_t read()
    {
        if (at >= end)
            return 0;
        std::uint32_t c = *at;
        if (c == 0)
            return 0;
        ++at;
        if (c < 0xC0)
            return c;
        // The lead byte's own bits, as the engine's table of them gives.
        static constexpr std::uint32_t leadMasks[4] = {0x1F, 0x0F, 0x07, 0x03};
        const std::uint32_t lead = c - 0xC0;
        if (lead < 0x20)
            c = lead & leadMasks[0];
        else if (lead < 0x30)
            c = lead & leadMasks[1];
        else if (lead < 0x38)
            c = lead & leadMasks[2];
        else if (lead < 0x3C)
            c = lead & leadMasks[3];
        else if (lead < 0x3E)
            c = lead & 0x01;
        else
            c = 0;
        while (at < end && (*at & 0xC0) == 0x80)
            c = (c << 6) + (0x3F & *at++);
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
        return c;
    }
};

std::uint32_t lower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

enum class Match { Yes, No, NoWildcard };

Match compare(Cursor pattern, Cursor text)
{
    std::uint32_t c = 0;
    while ((c = pattern.read()) != 0) {
        if (c == '%') {
            // Runs of "%" and "_" together: each "_" still takes one character.
            while ((c = pattern.read()) == '%' || c == '_') {
                if (c == '_' && text.read() == 0)
                    return Match::NoWildcard;
            }
            if (c == 0)
                return Match::Yes;
            if (c < 0x80) {
                const std::uint32_t a = lower(c);
                const std::uint32_t b = c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
                for (;;) {
                    unsigned char byte = 0;
                    while ((byte = text.peek()) != 0 && byte != a && byte != b)
                        ++text.at;
                    if (byte == 0)
                        break;
                    ++text.at;
                    const Match m = compare(pattern, text);
                    if (m != Match::No)
                        return m;
                }
            } else {
                std::uint32_t c2 = 0;
                while ((c2 = text.read()) != 0) {
                    if (c2 != c)
                        continue;
                    const Match m = compare(pattern, text);
                    if (m != Match::No)
                        return m;
                }
            }
            return Match::NoWildcard;
        }
        const std::uint32_t c2 = text.read();
        if (c == c2)
            continue;
        if (c < 0x80 && c2 < 0x80 && lower(c) == lower(c2))
            continue;
        if (c == '_' && c2 != 0)
            continue;
        return Match::No;
    }
    return text.peek() == 0 ? Match::Yes : Match::No;
}

Cursor cursor(std::string_view text)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    return {begin, begin + text.size()};
}

} // namespace

bool likeMatches(std::string_view pattern, std::string_view text)
{
    return compare(cursor(pattern), cursor(text)) == Match::Yes;
}

LikePattern::LikePattern(std::string pattern)
    : m_pattern(std::move(pattern))
{
    const std::string_view whole = m_pattern;
    if (whole.size() < 2 || whole.front() != '%' || whole.back() != '%')
        return;
    const std::string_view piece = whole.substr(1, whole.size() - 2);
    std::string lowered;
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        // Beyond ASCII a byte may be part of a character the engine reads otherwise; a wildcard
        // or a NUL byte needs the full match.
        if (byte == 0 || byte >= 0x80 || c == '%' || c == '_')
            return;
        m_hasLetters = m_hasLetters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        lowered.push_back(static_cast<char>(lower(byte)));
    }
    m_piece = std::move(lowered);
}

bool LikePattern::matches(std::string_view text) const
{
    if (!m_piece)
        return likeMatches(m_pattern, text);
    // The engine reads the text up to its first NUL byte. An ASCII byte is always a character of
    // its own there, so the piece is found as bytes, letters of either case alike.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    if (!m_hasLetters)
        return text.find(*m_piece) != std::string_view::npos;
    const auto sameLetter = [](char a, char b) {
        return static_cast<char>(lower(static_cast<unsigned char>(a))) == b;
    };
    return std::search(text.begin(), text.end(), m_piece->begin(), m_piece->end(), sameLetter) != text.end();
}

namespace {

bool isDigit(std::uint32_t c)
{
    return c >= '0' && c <= '9';
}

} // namespace

WholePartsPattern::WholePartsPattern(std::string text)
    : m_text(std::move(text))
{
    m_ascii = std::all_of(m_text.begin(), m_text.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\0'; });
    if (!m_ascii) {
        Cursor pattern = cursor(m_text);
        for (std::uint32_t c = 0; (c = pattern.read()) != 0;)
            m_chars.push_back(c);
    } else {
        m_chars.assign(m_text.begin(), m_text.end());
    }
    m_digitFirst = !m_chars.empty() && isDigit(m_chars.front());
    m_digitLast = !m_chars.empty() && isDigit(m_chars.back());
}

bool WholePartsPattern::matches(std::string_view text) const
{
    if (m_ascii) {
        // An ASCII byte is always a character of its own to the engine, and a byte beside it that
        // is not ASCII belongs to a character that is no digit: the text is searched as bytes.
        text = text.substr(0, std::min(text.size(), text.find('\0')));
        const std::size_t length = m_text.size();
        for (std::size_t at = text.find(m_text); at != std::string_view::npos; at = text.find(m_text, at + 1)) {
            if (m_digitFirst && at > 0 && isDigit(static_cast<unsigned char>(text[at - 1])))
                continue;
            if (m_digitLast && at + length < text.size() && isDigit(static_cast<unsigned char>(text[at + length])))
                continue;
            return true;
        }
        return false;
    }
    std::vector<std::uint32_t> chars;
    Cursor reader = cursor(text);
    for (std::uint32_t c = 0; (c = reader.read()) != 0;)
        chars.push_back(c);
    const std::size_t length = m_chars.size();
    for (auto it = std::search(chars.begin(), chars.end(), m_chars.begin(), m_chars.end()); it != chars.end();
         it = std::search(it + 1, chars.end(), m_chars.begin(), m_chars.end())) {
        const std::size_t at = std::size_t(it - chars.begin());
        if (m_digitFirst && at > 0 && isDigit(chars[at - 1]))
            continue;
        if (m_digitLast && at + length < chars.size() && isDigit(chars[at + length]))
            continue;
        return true;
    }
    return false;
}

std::vector<std::string> WholePartsPattern::globPatterns() const
{
    // The text itself, with GLOB's own characters each in a class of one.
    std::string literal;
    for (const char c : m_text) {
        if (c == '*' || c == '?' || c == '[')
            literal += std::string{'[', c, ']'};
        else
            literal += c;
    }
    const std::vector<std::string> before = m_digitFirst ? std::vector<std::string>{"", "*[^0-9]"}
                                                         : std::vector<std::string>{"*"};
    const std::vector<std::string> after = m_digitLast ? std::vector<std::string>{"", "[^0-9]*"}
                                                       : std::vector<std::string>{"*"};
    std::vector<std::string> patterns;
    for (const std::string& head : before) {
        for (const std::string& tail : after)
            patterns.push_back(head + literal + tail);
    }
    return patterns;
}

} // namespace platform
