#include "import/importpipeline.h"

#include "import/accountfiling.h"
#include "import/billcategories.h"
#include "import/categoryteaching.h"
#include "import/duplicaterule.h"
#include "import/ledgertransfer.h"
#include "ledger/entryrules.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace importpipeline {

namespace {

QByteArray readChosen(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": 这是一个文件夹").arg(path));
    if (info.size() > kLargestFile)
        throw platform::Error(QStringLiteral("不能导入: 文件 \"%1\" 太大 (超过 256 MB)").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

ChosenFile ChosenFile::atPath(const QString& path)
{
    return {QFileInfo(path).fileName(), path, {}};
}

std::optional<Prepared> prepareImport(const std::vector<ChosenFile>& files, const platform::Database& ledger,
                                      const CategoryList& categories, const importtable::PasswordPrompt& askPassword)
{
    std::vector<importtable::Table> tables;
    for (const ChosenFile& file : files) {
        std::optional<std::vector<importtable::Table>> read
            = importtable::readFile(file.name, file.path.isEmpty() ? file.bytes : readChosen(file.path), askPassword);
        if (!read)
            return std::nullopt;
        std::move(read->begin(), read->end(), std::back_inserter(tables));
    }

    Prepared prepared{ledgertransfer::readTables(std::move(tables)), {}, memberfiling::readFamily(ledger)};
    // Each bill under its holder's member; the family-internal transfers are proposed once the
    // rows' verdicts are known.
    memberfiling::fileUnderHolders(prepared.source, prepared.family.members);
    std::vector<importrows::Row>& rows = prepared.source.rows;
    // Each bill row under the account its 支付方式 names.
    accountfiling::fileUnderAccounts(rows, accounts::list(ledger));
    const bool anyBill = std::any_of(rows.begin(), rows.end(), [](const importrows::Row& row) { return row.billRow; });
    try {
        if (categories)
            prepared.categories = categories();
    } catch (const platform::Error&) {
        if (anyBill)
            throw;
    }
    if (anyBill) {
        // The family's own words and choices beside its ledger, read again for each import, so
        // that an edit of them counts at once.
        billcategories::propose(rows, prepared.categories, ledger, categoryteaching::read(platform::programFolder()));
    }
    // One purchase, one entry: rows of two files for the same trade, and trades already in the ledger.
    if (std::any_of(rows.begin(), rows.end(), [](const importrows::Row& row) { return row.origin != importrows::Row::Origin::Plain; }))
        duplicaterule::markDuplicates(rows, duplicaterule::ledgerTrades(ledger, rows));
    ledgertransfer::checkRows(rows, entryrules::ledgerNames(ledger));
    return prepared;
}

} // namespace importpipeline
