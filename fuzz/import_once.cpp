// Reads one file as the import window does (its tables, the rows, the family's categories, the
// checks), the password asked for answered with the seeds' "731942", and says what came of it. Run
// under `/usr/bin/time -v` it gives the peak memory of one import, as the README's figures do.
#include "fuzzsupport.h"

#include "import/importpipeline.h"
#include "import/ledgertransfer.h"

#include "platform/core/errors.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_once FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        const importtable::PasswordPrompt prompt = [](const QString&, const std::function<bool(const QByteArray&)>& tryPassword) {
            return tryPassword(QByteArrayLiteral("731942"));
        };
        const fuzzsupport::Ledger ledger({});
        const std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(
            {importpipeline::ChosenFile::atPath(path)}, ledger.database(),
            [] { return QStringList{QStringLiteral("家庭支出"), QStringLiteral("工资收入")}; }, prompt);
        if (!prepared) {
            std::printf("cancelled\n");
            return 0;
        }
        const importrows::Source& source = prepared->source;
        const ledgertransfer::Counts counts = ledgertransfer::countsOf(source.rows);
        std::printf("%s: %zu rows, %d to import\n", qPrintable(source.title.isEmpty() ? QStringLiteral("CSV") : source.title),
                    source.rows.size(), int(counts.toImport));
    } catch (const platform::Error& e) {
        std::printf("%s\n", e.message().toUtf8().constData());
    }
    return 0;
}
