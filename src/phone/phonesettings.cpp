/*
 * Keeps the phone page's settings and its paired phones in phone.ini, an INI file beside the
 * ledger that is read and written through QSettings. The serving settings live under the [phone]
 * group and the phones in a top-level array. Each function opens the file afresh, so calls need no
 * order and share no state. Each write ends in check(), which flushes the file and throws when
 * QSettings reports a failure.
 */
#include "phone/phonesettings.h"

#include "platform/core/errors.h"

#include <QFileInfo>
#include <QDir>
#include <QSettings>

namespace phone {

namespace {

const QString settingsGroup = QStringLiteral("phone");
const QString phonesArray = QStringLiteral("phones");

// Flushes the pending values first, because QSettings reports a write failure through status()
// only once it has tried to write.
void check(QSettings& file)
{
    file.sync();
    if (file.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("无法写入 \"") + file.fileName() + u'"');
}

} // namespace

QString phoneSettingsPath(const QString& ledgerPath)
{
    // The file name is joined to the ledger's folder, so a ledgerPath of /home/a/data.mdb gives
    // /home/a/phone.ini.
    return QFileInfo(ledgerPath).absoluteDir().filePath(QStringLiteral("phone.ini"));
}

PhoneSettings readPhoneSettings(const QString& ledgerPath)
{
    QSettings file(phoneSettingsPath(ledgerPath), QSettings::IniFormat);
    file.beginGroup(settingsGroup);
    PhoneSettings settings;
    settings.enabled = file.value(QStringLiteral("enabled"), false).toBool();
    // A stored port is used only when refusalOfPort accepts it: a value of 80 or a missing key is
    // refused, and the default 8421 stays.
    if (const QString port = file.value(QStringLiteral("port")).toString(); refusalOfPort(port).isEmpty())
        settings.port = quint16(port.trimmed().toUInt());
    settings.address = file.value(QStringLiteral("address")).toString().trimmed();
    return settings;
}

void writePhoneSettings(const QString& ledgerPath, const PhoneSettings& settings)
{
    QSettings file(phoneSettingsPath(ledgerPath), QSettings::IniFormat);
    file.beginGroup(settingsGroup);
    file.setValue(QStringLiteral("enabled"), settings.enabled);
    file.setValue(QStringLiteral("port"), settings.port);
    file.setValue(QStringLiteral("address"), settings.address);
    file.endGroup();
    check(file);
}

std::vector<PairedPhone> readPairedPhones(const QString& ledgerPath)
{
    QSettings file(phoneSettingsPath(ledgerPath), QSettings::IniFormat);
    std::vector<PairedPhone> phones;
    const int count = file.beginReadArray(phonesArray);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        PairedPhone phone;
        phone.id = file.value(QStringLiteral("id")).toString();
        phone.name = file.value(QStringLiteral("name")).toString();
        phone.member = file.value(QStringLiteral("member")).toString();
        phone.tokenHash = file.value(QStringLiteral("tokenHash")).toString();
        phone.paired = QDateTime::fromString(file.value(QStringLiteral("paired")).toString(), Qt::ISODate);
        phone.lastSeen = QDateTime::fromString(file.value(QStringLiteral("lastSeen")).toString(), Qt::ISODate);
        // A hand-damaged row without its hash could never be used: it is left out.
        if (!phone.id.isEmpty() && phone.tokenHash.size() == 64)
            phones.push_back(phone);
    }
    file.endArray();
    return phones;
}

void writePairedPhones(const QString& ledgerPath, const std::vector<PairedPhone>& phones)
{
    QSettings file(phoneSettingsPath(ledgerPath), QSettings::IniFormat);
    // Clears the whole earlier array first, since beginWriteArray would otherwise leave rows past
    // the new count: a list shrunk from three phones to two would keep the third row on disk.
    file.remove(phonesArray);
    file.beginWriteArray(phonesArray, int(phones.size()));
    for (int i = 0; i < int(phones.size()); ++i) {
        const PairedPhone& phone = phones[std::size_t(i)];
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("id"), phone.id);
        file.setValue(QStringLiteral("name"), phone.name);
        file.setValue(QStringLiteral("member"), phone.member);
        file.setValue(QStringLiteral("tokenHash"), phone.tokenHash);
        file.setValue(QStringLiteral("paired"), phone.paired.toString(Qt::ISODate));
        file.setValue(QStringLiteral("lastSeen"), phone.lastSeen.toString(Qt::ISODate));
    }
    file.endArray();
    check(file);
}

QString refusalOfPort(const QString& text)
{
    bool number = false;
    // The text is trimmed before toUInt, so " 8421 " is accepted, while empty text, a word or
    // 70000 gets the refusal.
    const uint port = text.trimmed().toUInt(&number);
    if (!number || port < 1024 || port > 65535)
        return QStringLiteral("端口须为 1024 到 65535 之间的整数");
    return {};
}

} // namespace phone
