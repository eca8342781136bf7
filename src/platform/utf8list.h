#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Texts held as UTF-8 back to back: tens of thousands of short texts (the totals' amounts) in
// little more memory than their bytes.
class Utf8List {
public:
    int size() const { return int(m_ends.size()); }
    bool empty() const { return m_ends.empty(); }
    std::string_view at(int index) const
    {
        const std::uint32_t begin = this->begin(index);
        return {m_text.data() + begin, m_ends[std::size_t(index)] - begin};
    }
    QString text(int index) const
    {
        const std::string_view item = at(index);
        return QString::fromUtf8(item.data(), qsizetype(item.size()));
    }
    void append(std::string_view item)
    {
        m_text.append(item);
        m_ends.push_back(std::uint32_t(m_text.size()));
    }
    // Puts `item` before the item at `index` (at the end when `index` is size()).
    void insert(int index, std::string_view item)
    {
        const std::uint32_t at = index == size() ? std::uint32_t(m_text.size()) : begin(index);
        m_text.insert(at, item);
        m_ends.insert(m_ends.begin() + index, at);
        for (std::size_t i = std::size_t(index); i < m_ends.size(); ++i)
            m_ends[i] += std::uint32_t(item.size());
    }
    void erase(int index)
    {
        const std::uint32_t from = begin(index);
        const std::uint32_t length = m_ends[std::size_t(index)] - from;
        m_text.erase(from, length);
        m_ends.erase(m_ends.begin() + index);
        for (std::size_t i = std::size_t(index); i < m_ends.size(); ++i)
            m_ends[i] -= length;
    }
    bool operator==(const Utf8List& other) const { return m_ends == other.m_ends && m_text == other.m_text; }
    bool operator!=(const Utf8List& other) const { return !(*this == other); }

private:
    std::uint32_t begin(int index) const { return index == 0 ? 0 : m_ends[std::size_t(index) - 1]; }

    std::string m_text;
    std::vector<std::uint32_t> m_ends;
};

} // namespace platform
