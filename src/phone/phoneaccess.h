#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

// Who may use the phone page: only the home network, only a paired phone, and not a guesser.
namespace phone {

// True for an address of the home network: the private IPv4 ranges (10/8, 172.16/12, 192.168/16),
// link-local (169.254/16, fe80::/10), unique local IPv6 (fc00::/7) and the computer's own loopback;
// an IPv4 address written as IPv6 (::ffff:a.b.c.d) is judged as IPv4.
bool isHomeAddress(const QHostAddress& address);
// This computer's home network addresses that are not loopback, IPv4 first; none when it has none.
QList<QHostAddress> homeAddresses();

// 256 random bits from the system's generator, as 64 hexadecimal digits.
QString newToken();
// What is kept of a token: its SHA-256, hexadecimal. A token is random and long, so no salt or
// slow hash is needed to keep it from being guessed from its hash.
QString tokenHash(const QString& token);
// A random id of 16 hexadecimal digits, for a paired phone.
QString newDeviceId();

// The one pairing code shown in the QR code: 8 digits, good for one pairing within 10 minutes.
// A new code replaces the old one.
class PairingCode {
public:
    static constexpr int kMinutes = 10;

    // Makes a new code at `now` and returns it.
    QString renew(const QDateTime& now);
    // The code while it can still be used; empty once used or expired.
    QString current(const QDateTime& now) const;
    // True, and the code used up, when `code` is the current code at `now`.
    bool redeem(const QString& code, const QDateTime& now);

private:
    QString m_code;
    QDateTime m_issued;
};

// Counts failed tokens and codes by address: the tenth within a minute makes the address wait
// a minute, during which even a valid token is refused.
class FailureLimit {
public:
    static constexpr int kFailures = 10;
    static constexpr int kWindowSeconds = 60;

    bool blocked(const QHostAddress& address, const QDateTime& now) const;
    void fail(const QHostAddress& address, const QDateTime& now);

private:
    struct Record {
        std::deque<QDateTime> failures;
        QDateTime blockedUntil;
    };
    QHash<QString, Record> m_records;
};

} // namespace phone
