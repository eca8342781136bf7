// Whatever the entries hold, the export and the import give back every field exactly: quotes,
// separators and line breaks inside fields, texts that a spreadsheet would run as formulas (and
// the "'" the export puts before them), a "'" of the user's own, blanks, any character. The input
// is UTF-8 text (undecodable bytes read as U+FFFD); U+001E ends an entry, U+001F a field.

#include "fuzzsupport.h"

#include "import/ledgertransfer.h"
#include "ledger/ledgerfile.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using fuzzsupport::check;

// One ledger for the whole run, emptied for each input; syncing off, as nothing here must last.
struct Ledger {
    QTemporaryDir folder;
    platform::Database db;

    Ledger()
    {
        const QString path = folder.filePath(QStringLiteral("data.mdb"));
        QString error;
        check(folder.isValid() && ledgerfile::createIfMissing(path, &error));
        db.openExisting(path);
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Ledger ledger;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QStringList> entries;
    for (const QString& entry : text.split(QChar(0x1E))) {
        QStringList fields = entry.split(QChar(0x1F));
        while (fields.size() < 6)
            fields.append(QString());
        entries.append(fields.mid(0, 6));
    }

    ledger.db.exec(QStringLiteral("DELETE FROM data"));
    for (const QStringList& fields : entries) {
        ledger.db.exec(QStringLiteral("INSERT INTO data (项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       fields);
    }
    platform::Dataset shown(QStringLiteral("ADOQuery1"));
    shown.setDatabase(&ledger.db);
    shown.setSelect(QStringLiteral("data"));
    shown.open();
    const QByteArray file = ledgertransfer::exportCsv(shown);

    importrows::Source source;
    try {
        source = ledgertransfer::readImport(file, QStringLiteral("导出.csv"));
    } catch (const platform::Error&) {
        std::abort(); // an export is never refused
    }
    check(source.title.isEmpty());
    check(source.rows.size() == std::size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const importrows::Row& row = source.rows[std::size_t(i)];
        check(row.skipReason.isEmpty());
        const QStringList back{row.itemName, row.category, row.dateText, row.kind, row.amount, row.remark};
        check(back == entries.at(i));
    }
    return 0;
}
