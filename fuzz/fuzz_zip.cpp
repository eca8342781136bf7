// ZIP archives as families receive them, read back: the input chooses one to three entries (their
// bytes), ZipCrypto or WinZip AES-256 or none, stored or deflated, and for AES the version (AE-2 as
// libzip writes it, with its CRC; AE-2 with CRC 0 as 7-Zip and the Java libraries write it; AE-1),
// then bytes of the archive to damage. Every entry is read with a wrong password, then the right
// one. An undamaged archive must give each entry back exactly, a wrong password must be refused
// (or, when it passed the entry's own check, end as damage or read an empty entry as the empty
// entry it is), and a damaged archive must give each
// entry back exactly or be refused with a message: never other bytes. The first byte's top bit
// instead reads the rest as an archive as it stands (the seeds' 7-Zip ZIPs): it must read the same
// twice.

#include "fuzzinput.h"
#include "fuzzsupport.h"

#include "filemaker.h"
#include "import/ziparchive.h"

#include "platform/core/errors.h"

#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using fuzzsupport::check;

const QByteArray kPassword = QByteArrayLiteral("731942");
const QByteArray kWrong = QByteArrayLiteral("000000");

// What reading one entry came to: its bytes, a wrong password, or the refusal's words.
struct Outcome {
    bool read = false;
    bool wrongPassword = false;
    QString refusal;
    QByteArray bytes;

    bool operator==(const Outcome& other) const
    {
        return read == other.read && wrongPassword == other.wrongPassword && refusal == other.refusal && bytes == other.bytes;
    }
};

Outcome readEntry(const ZipArchive& archive, const ZipArchive::Entry& entry, const QByteArray& password)
{
    Outcome outcome;
    try {
        const ZipArchive::Outcome result = archive.read(entry, outcome.bytes, password);
        outcome.read = result == ZipArchive::Outcome::Read;
        outcome.wrongPassword = result == ZipArchive::Outcome::WrongPassword;
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
        check(outcome.bytes.isEmpty());
        outcome.refusal = e.message();
    }
    return outcome;
}

// The outcomes of every entry, each read with a wrong password and then the right one; nothing
// when the archive itself is refused.
std::optional<QList<QPair<Outcome, Outcome>>> readAll(const QByteArray& bytes)
{
    try {
        const ZipArchive archive(bytes, QStringLiteral("a.zip"));
        QList<QPair<Outcome, Outcome>> all;
        for (const ZipArchive::Entry& entry : archive.entries())
            all.append({readEntry(archive, entry, kWrong), readEntry(archive, entry, kPassword)});
        return all;
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
        return std::nullopt;
    }
}

bool passedWrong(const Outcome& outcome)
{
    return outcome.refusal.endsWith(QStringLiteral("”: 压缩包已损坏"))
           || outcome.refusal.endsWith(QStringLiteral("”: 密码不正确或压缩包已损坏"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Input input(data, size);
    const int choice = input.byte();
    if (choice & 0x80) {
        const QByteArray archive = input.rest();
        const auto first = readAll(archive);
        const auto second = readAll(archive);
        check(first.has_value() == second.has_value());
        if (first) {
            for (qsizetype i = 0; i < first->size(); ++i) {
                const auto& [wrong, right] = first->at(i);
                const auto& [wrongAgain, rightAgain] = second->at(i);
                // A wrong password that passes the check once passes it every time: the same salt.
                check(wrong == wrongAgain && right == rightAgain);
            }
        }
        return 0;
    }

    const auto encryption = QList{filemaker::Encryption::None, filemaker::Encryption::ZipCrypto,
                                  filemaker::Encryption::Aes256}[choice % 3];
    const auto packing = (choice / 3) % 2 ? filemaker::Packing::Store : filemaker::Packing::Deflate;
    const int aesForm = (choice / 6) % 3; // libzip's, AE-2 with CRC 0, AE-1
    const int count = 1 + input.upTo(2);
    const int damages = input.upTo(4);
    QList<QPair<int, int>> damage;
    for (int i = 0; i < damages; ++i)
        damage.append({input.word(), 1 + input.upTo(254)});
    QList<filemaker::ZipFile> files;
    for (int i = 0; i < count; ++i) {
        // The last entry takes the rest; the others a length of their own.
        const QByteArray bytes = i + 1 < count ? input.bytes(input.word() % 4096) : input.rest();
        files.append({QStringLiteral("e%1.csv").arg(i), bytes, {}, 0});
    }

    // libzip's writer stores CRC 0 for an AES entry under 20 bytes (AE-2's own way for short
    // data): AE-1, which must carry the CRC, is made only of archives without such an entry.
    const bool shortEntry = std::any_of(files.begin(), files.end(),
                                        [](const filemaker::ZipFile& file) { return !file.bytes.isEmpty() && file.bytes.size() < 20; });
    QByteArray archive = filemaker::zip(files, encryption, kPassword, packing, true);
    if (encryption == filemaker::Encryption::Aes256 && aesForm == 1)
        archive = filemaker::withoutAesCrc(archive);
    if (encryption == filemaker::Encryption::Aes256 && aesForm == 2 && !shortEntry)
        archive = filemaker::withAesVersion(archive, 1);
    for (const auto& [at, bits] : damage) {
        const qsizetype place = at % archive.size();
        archive[place] = char(archive.at(place) ^ bits);
    }

    const auto all = readAll(archive);
    if (damage.isEmpty()) {
        check(all.has_value() && all->size() == files.size());
    }
    if (!all)
        return 0;
    for (qsizetype i = 0; i < all->size(); ++i) {
        const auto& [wrong, right] = all->at(i);
        if (damage.isEmpty()) {
            if (encryption == filemaker::Encryption::None)
                check(wrong.read && wrong.bytes == files.at(i).bytes);
            else
                // A wrong password that passed the check reads an empty entry right: there is
                // nothing to get wrong. Anything else it reads is refused.
                check(wrong.wrongPassword || passedWrong(wrong) || (wrong.read && wrong.bytes == files.at(i).bytes));
            check(right.read && right.bytes == files.at(i).bytes);
            continue;
        }
        // Damaged: an entry read is an entry as written, or nothing.
        for (const Outcome* outcome : {&wrong, &right}) {
            if (outcome->read)
                check(i < files.size() && outcome->bytes == files.at(i).bytes);
        }
    }
    return 0;
}
