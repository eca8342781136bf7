// Reads a fuzzer's bytes as the choices of a structure-aware target: small numbers, lengths and
// byte runs, taken from the front; zeros once the bytes run out.
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    {
    }

    bool empty() const { return m_at >= m_bytes.size(); }
    int byte()
    {
        return m_at < m_bytes.size() ? quint8(m_bytes.at(m_at++)) : 0;
    }
    // A number from 0 to `most`.
    int upTo(int most) { return most <= 0 ? 0 : byte() % (most + 1); }
    int word() { return byte() | byte() << 8; }
    QByteArray bytes(qsizetype size)
    {
        const QByteArray part = m_bytes.mid(m_at, size);
        m_at += part.size();
        return part;
    }
    QByteArray rest() { return bytes(m_bytes.size() - m_at); }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

} // namespace fuzzsupport
