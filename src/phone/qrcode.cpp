/*
 * Turns text into a QR code's dark and light modules with libqrencode, copied into the row-by-row
 * grid that QrCode::at reads.
 */
#include "phone/qrcode.h"

#include "platform/core/errors.h"

#include <qrencode.h>

#include <memory>

namespace phone {

QrCode qrCode(const QByteArray& text)
{
    // The unique_ptr hands the encoder's result to QRcode_free on every return and on the throw
    // below.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!encoded)
        throw platform::Error(QStringLiteral("无法生成二维码"));
    QrCode code;
    code.size = encoded->width;
    code.dark.resize(std::size_t(code.size) * std::size_t(code.size));
    for (std::size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (encoded->data[i] & 1) != 0; // the lowest bit of each module is dark or light
    return code;
}

} // namespace phone
