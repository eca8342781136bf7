/*
 * Decides which callers the phone page accepts and makes the random secrets it checks. PairingCode
 * holds one eight-digit code that a successful redeem clears. FailureLimit keeps failure times and
 * a block deadline for each address. Both take the time from their caller rather than reading a
 * clock.
 */
#include "phone/phoneaccess.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRandomGenerator>

#include <array>

namespace phone {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // fillRange writes whole 32-bit words, count / 4 of them, so 32 bytes take 8 words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / int(sizeof(quint32)));
    return bytes;
}

QString key(const QHostAddress& address)
{
    return address.toString();
}

} // namespace

bool isHomeAddress(const QHostAddress& given)
{
    QHostAddress address = given;
    bool mapped = false;
    // The flag is set for plain IPv4 and for ::ffff:a.b.c.d alike, so a mapped address is rebuilt
    // as IPv4 and meets the IPv4 test.
    const quint32 v4 = given.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isLoopback())
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 ip = address.toIPv4Address();
        return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u)
            || (ip >> 16) == ((169u << 8) | 254u);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR ip = address.toIPv6Address();
        // A first byte of fc or fd passes the first test; fe followed by a second byte from 0x80
        // to 0xbf passes the second.
        return (ip[0] & 0xfe) == 0xfc || (ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80);
    }
    return false;
}

QList<QHostAddress> homeAddresses()
{
    QList<QHostAddress> v4;
    QList<QHostAddress> v6;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || !isHomeAddress(address))
            continue;
        // A link-local IPv6 address needs its interface named in the link: no phone page there.
        if (address.protocol() == QAbstractSocket::IPv6Protocol && !address.scopeId().isEmpty())
            continue;
        (address.protocol() == QAbstractSocket::IPv4Protocol ? v4 : v6).append(address);
    }
    return v4 + v6;
}

QString newToken()
{
    return QString::fromLatin1(randomBytes(32).toHex());
}

QString tokenHash(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newDeviceId()
{
    return QString::fromLatin1(randomBytes(8).toHex());
}

QString PairingCode::renew(const QDateTime& now)
{
    m_code = QString::number(QRandomGenerator::system()->bounded(100000000u)).rightJustified(8, u'0');
    m_issued = now;
    return m_code;
}

QString PairingCode::current(const QDateTime& now) const
{
    // A clock turned back before the issue time also counts as expired, and at exactly ten minutes
    // the code is gone.
    if (m_code.isEmpty() || !m_issued.isValid() || now < m_issued || m_issued.secsTo(now) >= kMinutes * 60)
        return {};
    return m_code;
}

bool PairingCode::redeem(const QString& code, const QDateTime& now)
{
    const QString valid = current(now);
    if (valid.isEmpty() || code != valid)
        return false;
    m_code.clear();
    return true;
}

bool FailureLimit::blocked(const QHostAddress& address, const QDateTime& now) const
{
    const auto found = m_records.constFind(key(address));
    return found != m_records.constEnd() && found->blockedUntil.isValid() && now < found->blockedUntil;
}

void FailureLimit::fail(const QHostAddress& address, const QDateTime& now)
{
    Record& record = m_records[key(address)];
    record.failures.push_back(now);
    // Only failures less than a minute old stay counted.
    while (!record.failures.empty() && record.failures.front().secsTo(now) >= kWindowSeconds)
        record.failures.pop_front();
    if (int(record.failures.size()) >= kFailures) {
        // The tenth failure blocks the address for a minute from now and empties the list, so
        // counting starts again after the block.
        record.blockedUntil = now.addSecs(kWindowSeconds);
        record.failures.clear();
    }
}

} // namespace phone
