#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// What the phone page keeps beside the ledger in `phone.ini`: whether it is served, on which port
// and address ([phone] enabled=, port=, address=), and the paired phones ([phones]), each with the
// SHA-256 of its token, never the token itself.
namespace phone {

constexpr quint16 kDefaultPort = 8421;

struct PhoneSettings {
    bool enabled = false;
    quint16 port = kDefaultPort;
    // The home network address chosen to serve on; empty: the first one found.
    QString address;
};

struct PairedPhone {
    QString id;
    QString name;
    QString member;
    QString tokenHash;
    QDateTime paired;
    QDateTime lastSeen;
};

QString phoneSettingsPath(const QString& ledgerPath);

// The settings beside `ledgerPath`; a missing file or key gives the defaults (off, 8421).
PhoneSettings readPhoneSettings(const QString& ledgerPath);
// Throws platform::Error when the file cannot be written.
void writePhoneSettings(const QString& ledgerPath, const PhoneSettings& settings);

std::vector<PairedPhone> readPairedPhones(const QString& ledgerPath);
// Replaces the list of paired phones; throws platform::Error when the file cannot be written.
void writePairedPhones(const QString& ledgerPath, const std::vector<PairedPhone>& phones);

// Why `text` is no port, in the user's words; empty when it is one (1024 to 65535).
QString refusalOfPort(const QString& text);

} // namespace phone
