#pragma once

#include <QByteArray>

#include <vector>

namespace phone {

// A QR code's modules, made by libqrencode: `size` by `size`, true for a dark module.
struct QrCode {
    int size = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};

// The QR code of `text` (error correction M, the smallest version that holds it). Throws
// platform::Error when the text cannot be encoded.
QrCode qrCode(const QByteArray& text);

} // namespace phone
