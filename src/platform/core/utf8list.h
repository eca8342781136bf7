#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Texts held as UTF-8 back to back, each after its length: hundreds of thousands of short texts
// (the totals' amounts) in little more memory than their bytes. Copies share the texts until one
// of them changes, so a list shown in a list box and kept beside it is held once.
class Utf8List {
public:
    int size() const { return m_data ? m_data->count : 0; }
    bool empty() const { return size() == 0; }
    std::string_view at(int index) const
    {
        const char* p = m_data->bytes.data() + offsetOf(index);
        const std::size_t length = readLength(p);
        return {p, length};
    }
    QString text(int index) const
    {
        const std::string_view item = at(index);
        return QString::fromUtf8(item.data(), qsizetype(item.size()));
    }
    // Room for `items` texts of `bytes` in all, taken at once.
    void reserve(int items, std::size_t bytes)
    {
        Data& data = own();
        data.bytes.reserve(bytes + std::size_t(items));
        data.blocks.reserve(std::size_t(items / kBlock + 1));
    }
    void append(std::string_view item)
    {
        Data& data = own();
        if (data.count % kBlock == 0)
            data.blocks.push_back(std::uint32_t(data.bytes.size()));
        appendLength(data.bytes, item.size());
        data.bytes.append(item);
        ++data.count;
    }
    // Puts `item` before the item at `index` (at the end when `index` is size()).
    void insert(int index, std::string_view item)
    {
        if (index == size()) {
            append(item);
            return;
        }
        Data& data = own();
        data.bytes.insert(offsetOf(index), encoded(item));
        ++data.count;
        placeBlocksFrom(index);
    }
    void erase(int index)
    {
        Data& data = own();
        const std::size_t from = offsetOf(index);
        const char* p = data.bytes.data() + from;
        const std::size_t length = readLength(p);
        data.bytes.erase(from, std::size_t(p - (data.bytes.data() + from)) + length);
        --data.count;
        placeBlocksFrom(index);
    }
    bool operator==(const Utf8List& other) const
    {
        if (m_data == other.m_data)
            return true;
        if (empty() || other.empty())
            return empty() && other.empty();
        // The bytes hold every length and text: equal bytes are equal lists.
        return m_data->bytes == other.m_data->bytes;
    }
    bool operator!=(const Utf8List& other) const { return !(*this == other); }

private:
    // Every kBlock-th item's place is held; the others are found from there.
    static constexpr int kBlock = 16;
    struct Data {
        std::string bytes; // each text as its length (7 bits a byte, low bits first), then its bytes
        std::vector<std::uint32_t> blocks; // where items 0, kBlock, 2 kBlock, ... begin in `bytes`
        int count = 0;
    };

    static std::size_t readLength(const char*& p)
    {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            length |= std::size_t(byte & 0x7F) << shift;
            if (byte < 0x80)
                return length;
        }
    }
    static void appendLength(std::string& out, std::size_t length)
    {
        while (length >= 0x80) {
            out.push_back(char(0x80 | (length & 0x7F)));
            length >>= 7;
        }
        out.push_back(char(length));
    }
    static std::string encoded(std::string_view item)
    {
        std::string out;
        appendLength(out, item.size());
        out.append(item);
        return out;
    }
    // Where item `index` begins in the bytes.
    std::size_t offsetOf(int index) const
    {
        const Data& data = *m_data;
        const char* begin = data.bytes.data();
        const char* p = begin + data.blocks[std::size_t(index / kBlock)];
        for (int skipped = index % kBlock; skipped > 0; --skipped)
            p += readLength(p);
        return std::size_t(p - begin);
    }
    // Places the blocks again from the one that holds item `index`, after an insert or erase there.
    void placeBlocksFrom(int index)
    {
        Data& data = *m_data;
        const int firstBlock = index / kBlock;
        data.blocks.resize(std::size_t((data.count + kBlock - 1) / kBlock));
        if (std::size_t(firstBlock) >= data.blocks.size())
            return;
        const char* begin = data.bytes.data();
        const char* p = begin + data.blocks[std::size_t(firstBlock)];
        for (int item = firstBlock * kBlock; item < data.count; ++item) {
            if (item % kBlock == 0)
                data.blocks[std::size_t(item / kBlock)] = std::uint32_t(p - begin);
            p += readLength(p);
        }
    }
    // The texts for changing: copied first while another list shares them.
    Data& own()
    {
        if (!m_data)
            m_data = std::make_shared<Data>();
        else if (m_data.use_count() > 1)
            m_data = std::make_shared<Data>(*m_data);
        return *m_data;
    }

    std::shared_ptr<Data> m_data;
};

} // namespace platform
