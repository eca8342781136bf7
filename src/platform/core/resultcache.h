#pragma once

#include "platform/core/rowstore.h"
#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A selection of one table's rows: the statement and its values, and what it chooses, so that its
// rows can be found among rows already in memory.
struct Selection {
    QString table;
    QString sql;
    QStringList params;
    bool wholeTable = false; // a selection without a WHERE: every row of the table
    // For a selection of rows containing a text: the column and the LIKE pattern, or the text
    // that must be found there as whole parts.
    struct Containing {
        QString column;
        std::string pattern;
        bool wholeParts = false;
    };
    std::optional<Containing> containing;

    // Every column of `table`, with an optional WHERE text whose values are bound parameters.
    static Selection of(const QString& table, const QString& where = {}, const QStringList& params = {});
    // The rows whose `column` is LIKE '%<text>%' (the wildcards in `text` included).
    static Selection containingText(const QString& table, const QString& column, const QString& text);
    // The rows whose `column` holds `text` as whole parts (see WholePartsPattern).
    static Selection wholeParts(const QString& table, const QString& column, const QString& text);
};

// A closed result kept for the next open of the same statement, with the stamp of the file as
// it was read; it is used again only while the file still has that stamp.
struct KeptResult {
    QString sql;
    QStringList params;
    QString table;
    bool wholeTable = false;
    Database::ChangeStamp stamp;
    RowStore rows;
};

// The results of one connection's selections kept in step with the file: the result closed last,
// used again by the next open of the same statement, and the whole table read last, from which the
// rows containing a text are chosen in memory. Each is used only while the file has the stamp it
// was read at, or that the writes it followed left.
class ResultCache {
public:
    // The rows for opening `selection`: kept ones when they still match the file, else read.
    // `stamp` becomes the file's stamp the rows match (none when it cannot be told). Throws on an
    // engine error.
    RowStore open(const Database& db, const Selection& selection, std::optional<Database::ChangeStamp>& stamp);
    // Keeps the rows of a closed selection, read at `stamp`, for its next open; without a stamp
    // the rows are not known to match the file, and nothing is kept.
    void keep(const Selection& selection, const std::optional<Database::ChangeStamp>& stamp, RowStore rows);
    // Every row of `table` read on `db` now, stamped for keepReadAhead(); none when the file
    // gives no stamp. Throws on an engine error.
    static std::unique_ptr<KeptResult> readAhead(const Database& db, const QString& table);
    void keepReadAhead(std::unique_ptr<KeptResult> ahead);
    // Forgets every kept result.
    void clear();

    // The kept rows of the whole `table` as the file holds it at `stamp`, if any.
    const RowStore* wholeTableAt(const QString& table, const Database::ChangeStamp& stamp) const;
    // A committed write of the connection from `before` to `after` that wrote other tables only;
    // never followed past another connection's commit.
    void followWriteElsewhere(const Database::ChangeStamp& before, const Database::ChangeStamp& after);
    // A committed write of the connection by another writer, from `before` to `after`, that
    // changed just these rows of `table`. The kept whole tables at `before`, and `shown` (the
    // whole table at `before` too, or null), take the changed rows as the table holds them now.
    // False when they could not: then the kept results of `table` at `before` are dropped. False,
    // and nothing changed, when another connection committed in between.
    bool followRowsChanged(const Database* db, const QString& table, const Database::ChangeStamp& before,
                           const Database::ChangeStamp& after, const RowChanges& changes, RowStore* shown);
    // Before an insert into `table`: the stamp from which a kept whole table can follow it.
    std::optional<Database::ChangeStamp> stampBeforeInsert(const Database& db, const QString& table) const;
    // After an insert that began from `before` and wrote `written` rows: the kept whole table
    // takes the new row when that was all the write did; otherwise every kept result is dropped.
    void followInsert(const Database& db, std::int64_t rowid, int written,
                      const std::optional<Database::ChangeStamp>& before) noexcept;

    // The stamp now, when `wholeTable` rows read at `readStamp` still match the file: the state in
    // which one write of their own can be followed in memory.
    static std::optional<Database::ChangeStamp> stampInStep(const Database* db, bool wholeTable,
                                                            const std::optional<Database::ChangeStamp>& readStamp);
    // After one write of the rows' own that began from `before` and wrote `written` rows, with
    // `rows` already changed as it changed the whole `table`: the new stamp when the connection
    // wrote just those and `rows` match the table again (row `checkRow` compared value by value),
    // else none.
    static std::optional<Database::ChangeStamp> stampAfterOwnWrite(const Database* db, const QString& table,
                                                                   RowStore& rows,
                                                                   const std::optional<Database::ChangeStamp>& before,
                                                                   int checkRow, int written);
    // Whether some row of `whole` holds exactly `text` in `column` (SQL's `=` on text); none when
    // the engine could answer otherwise (a NULL, a number or a blob in the column).
    static std::optional<bool> hasText(const RowStore& whole, const QString& column, const QString& text);
    // The rows of the whole table `whole` that `containing` chooses; none when the engine's
    // answer could differ (a NULL where the pattern matches empty text, a pattern it refuses).
    static std::optional<RowStore> choose(const RowStore& whole, const Selection::Containing& containing);
    // Whether every row a write to `table` changes is one it names: no trigger, no replacing.
    static bool writesOnlyWhatTheyName(const Database& db, const QString& table);

private:
    std::optional<KeptResult>* keptWholeTableAt(const QString& table, const Database::ChangeStamp& stamp);
    // The kept whole table an insert may add its row to.
    std::optional<KeptResult>& insertTarget() { return m_kept && m_kept->wholeTable ? m_kept : m_base; }
    const std::optional<KeptResult>& insertTarget() const
    {
        return m_kept && m_kept->wholeTable ? m_kept : m_base;
    }

    std::optional<KeptResult> m_kept;
    // The whole table read last, held while a selection chosen from it is open, for the next.
    std::optional<KeptResult> m_base;
    std::uint64_t m_reads = 0;
};

} // namespace platform
