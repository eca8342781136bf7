#pragma once

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Error;

// An allocator whose containers leave their new elements unwritten when they grow.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A query with a static result held on the client: Open reads the whole result, the current row
// is an index into it, and Edit/Post/Delete of the current row reach the table by its rowid.
// Every error it raises carries its name and ": " before the text.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(QString name, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    // The connection it runs on; null leaves it without one (every use then fails).
    void setDatabase(const Database* database) { m_database = database; }

    // Makes the statement a selection of every column of `table` (with an optional WHERE text whose
    // values are bound parameters); like replacing a statement's text, this closes the dataset.
    void setSelect(const QString& table, const QString& where = {}, const QStringList& params = {});
    // Makes the statement a selection of the rows whose `column` is LIKE '%<text>%' (the
    // wildcards in `text` included). While the whole table read last still matches the file, the
    // rows are chosen from it in memory, exactly as the statement would choose them.
    void setSelectContaining(const QString& table, const QString& column, const QString& text);
    // Makes the statement a selection of the rows whose `column` holds `text` as whole parts (see
    // WholePartsPattern: no number cut in two, every character itself). Chosen in memory as the
    // rows containing a text are.
    void setSelectWholeParts(const QString& table, const QString& column, const QString& text);
    // Where the dataset's writes go; without one, each runs alone on the dataset's connection.
    void setWriter(RowWriter* writer) { m_writer = writer; }

    // Every row of `table` as a selection of the whole table reads them, read on `db` by any
    // thread that alone uses the connection meanwhile; for keepReadAhead(). Throws on an engine
    // error.
    class ReadAhead;
    static ReadAhead readAhead(const Database& db, const QString& table);
    // Keeps rows read ahead on this dataset's connection for its next open of the same selection,
    // which uses them only while the file has not changed since they were read.
    void keepReadAhead(ReadAhead ahead);

    // Opens the statement. When the same statement with the same values was read last and the file
    // has not changed since (by any connection), the rows kept from then are used again; everything
    // else an open does happens as for a fresh read.
    void open();
    // Inserts a row of these values into the selection's table, as a command run beside the
    // selection: the dataset is closed, and its rows stay ready for the next open when the row
    // can be followed into them. Returns the new row's rowid.
    std::int64_t insertRow(const QStringList& columns, const QStringList& values);
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    // A committed write of this dataset's connection that wrote other tables only, from `before`
    // to `after`: rows that matched the file before it match it after it.
    void followWriteElsewhere(const Database::ChangeStamp& before, const Database::ChangeStamp& after);
    // A committed write of this dataset's connection, by another writer, from `before` to
    // `after`, that changed just these rows of `table`: rows that matched the file before it follow
    // them and match it after it. Shown rows that change are announced as a change of the layout.
    struct RowChanges {
        std::vector<std::int64_t> inserted;
        std::vector<std::int64_t> updated;
        std::vector<std::int64_t> deleted;
    };
    void followRowsChanged(const QString& table, const Database::ChangeStamp& before,
                           const Database::ChangeStamp& after, const RowChanges& changes);
    // Whether some row of the whole table holds exactly `text` in `column` (SQL's `=` on text),
    // answered from rows in memory; none when no rows at hand can be shown to be the table now.
    std::optional<bool> tableHasText(const QString& column, const QString& text) const;
    // When the rows are the whole table as the file holds it now: the stamp, and which read of
    // this dataset they come from (a read's rows stay that read's while they follow own writes).
    struct WholeTable {
        Database::ChangeStamp stamp;
        std::uint64_t read = 0;
    };
    std::optional<WholeTable> wholeTable() const;
    State state() const { return m_state; }

    int recordCount() const { return m_rows.size(); }
    bool eof() const { return m_eof; }
    // The current row's index, or -1 on an empty or closed result.
    int currentRow() const { return m_current; }
    // One row forward; at the last row it sets the end flag and stays. Posts a pending change first.
    void next();
    // Makes `row` current (the grid's selection); posts a pending change first.
    void moveTo(int row);
    // Makes the last row current and sets the end flag, as stepping past it does.
    void last();
    // The current row's rowid; 0 without a row.
    std::int64_t currentRowid() const;
    // Any row's rowid; 0 outside the result.
    std::int64_t rowidAt(int row) const;

    int fieldCount() const { return m_rows.fields.size(); }
    const QStringList& fieldNames() const { return m_rows.fields; }
    int fieldIndex(const QString& field) const { return m_rows.fields.indexOf(field); }
    // The current row's value of `field` as text (with any pending change); empty without a row.
    QString fieldByName(const QString& field) const;
    QString currentText(int column) const;
    // The current row's stored value as UTF-8, without any pending change; empty without a row.
    std::string_view storedUtf8(int column) const;
    // Any row's stored value as UTF-8, without any pending change; empty outside the result.
    std::string_view storedUtf8(int row, int column) const;
    // A stored value as text, for display (the current row shows its pending change).
    QString displayText(int row, int column) const;

    // Puts the current row into edit state; on an empty result begins a new row instead.
    void edit();
    void setFieldByName(const QString& field, const QString& text);
    void setCurrentText(int column, const QString& text);
    bool isModified() const { return m_modified; }
    // Writes the pending change (UPDATE by rowid, or INSERT for a new row) and returns to browsing.
    void post();
    // Drops the pending change.
    void cancel();
    // Deletes the current row from the table and the result.
    void deleteCurrent();

    // While disabled, moves of the current row are not announced (long loops over the rows);
    // enabling announces the position once.
    void disableControls() { ++m_disabled; }
    void enableControls();

signals:
    // The set of rows or columns changed (open, close, delete, insert): views rebuild.
    void layoutChanged();
    // The current row moved.
    void currentRowChanged();
    // Values of the current row changed (an edit, a post, a cancel).
    void recordChanged();

private:
    struct RowBuffer;
    // A result's rows held compactly: each row is one record in `text`, its values one after the
    // other, each as its UTF-8 length (7 bits a byte, low bits first) followed by its bytes.
    struct Rows {
        // What each field's values hold beyond text, for answering statements from memory.
        enum Seen : std::uint8_t { SeenNull = 1, SeenNotText = 2 };
        QStringList fields;
        std::vector<std::uint8_t> seen; // one per field, Seen flags of any value it held
        std::uint64_t read = 0; // which read of the file they come from
        std::vector<std::uint32_t> starts; // where each row's record begins in `text`
        // Grown without zeroing first: every byte is written once, by the record it belongs to.
        std::vector<char, UninitializedAllocator<char>> text;
        bool ascending = true; // rowids in rising order, as a selection of a whole table reads them

        int size() const { return int(starts.size()); }
        std::int64_t rowid(int row) const;
        std::string_view value(int row, int column) const;
        // Appends a record of these values (one per field) as row `row`'s new text; the values
        // must not lie in `text` itself, which may move.
        void setRecord(std::size_t row, const std::vector<std::string_view>& values);
        void appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values);
        // A row's record as stored, to copy it whole into another result.
        std::string_view record(int row) const;
        void appendStored(std::int64_t rowid, std::string_view record);
        // Puts the statement's row (rowid first) in as row `row`.
        void insertRow(int row, const Statement& statement, RowBuffer& buffer);
        void eraseRow(int row);
        void noteSeen(const Statement& statement);
        // The flag a value of this storage sets.
        static std::uint8_t seenOf(Statement::Storage storage);
        void reserveRowids(std::size_t count) { rowids.reserve(count); }

    private:
        // Each row's rowid. While one field's text is the rowid written out in every row (as an
        // INTEGER PRIMARY KEY's is), it is read from there rather than held twice.
        int rowidField = -1;
        std::vector<std::int64_t> rowids; // when no field holds them
        // After the last row was placed: notes its rowid.
        void noteRowid(std::int64_t rowid);
        // Holds the rowids of the rows before `count` in the list, as no field holds them now.
        void holdRowids(int count);
        void writeRecord(std::size_t row, const std::vector<std::string_view>& values);
    };

    // A closed result kept for the next open of the same statement, with the stamp of the file as
    // it was read; it is used again only while the file still has that stamp.
    struct KeptResult {
        QString sql;
        QStringList params;
        QString table;
        bool wholeTable = false;
        Database::ChangeStamp stamp;
        Rows rows;
    };

    static QString selectSql(const QString& table, const QString& where);
    // Whether every row a write to `table` changes is one it names: no trigger, no replacing.
    static bool writesOnlyWhatTheyName(const Database& db, const QString& table);
    // Makes the rising rows of a whole table take the changed rows as the table holds them now;
    // false when they cannot.
    static bool applyRowChanges(const Database& db, const QString& table, Rows& rows,
                                const RowChanges& changes) noexcept;
    static Rows readRows(const Database& db, const QString& sql, const QStringList& params);
    [[noreturn]] void fail(const QString& text) const;
    // Rethrows an engine error with the dataset's name before it (once).
    [[noreturn]] void failWith(const Error& error) const;
    const Database& database() const;
    void checkActive() const;
    void checkBrowseMode();
    void resetResult();
    // Keeps a result that still matches the file for the next open; drops it otherwise.
    void keepResult();
    void load(const Database& db);
    // The whole table among the rows at hand (a kept result or the base) at `stamp`, if any.
    std::optional<KeptResult>* wholeTableAt(const Database::ChangeStamp& stamp);
    // Rows `whole` of the whole table whose `column` matches `pattern`; none when the engine's
    // answer could differ (a NULL where the pattern matches empty text, a pattern it refuses).
    std::optional<Rows> containing(const Rows& whole) const;
    // The same for a text found as whole parts in `column`.
    std::optional<Rows> wholeParts(const Rows& whole, int column) const;
    // The stamp now, when `rows` of a whole-table selection were read at `readStamp` and nothing
    // was written since: the state in which one write of this dataset can be followed in memory.
    std::optional<Database::ChangeStamp> stampInStep(bool wholeTable,
                                                     const std::optional<Database::ChangeStamp>& readStamp) const;
    // After one write of this dataset that began from `before` and wrote `written` rows: the new
    // stamp when the connection wrote just those and `rows` match the table again (row `checkRow`
    // compared value by value), else none.
    std::optional<Database::ChangeStamp> stampAfterOwnWrite(const QString& table, Rows& rows,
                                                            const std::optional<Database::ChangeStamp>& before,
                                                            int checkRow, int written) const;
    // After an insert that began from `before`: the kept whole table takes the new row, when that
    // was all the write did; otherwise the kept rows are dropped.
    void followInsert(std::optional<KeptResult>& kept, const Database& db, std::int64_t rowid, int written,
                      const Database::ChangeStamp& before) noexcept;
    RowWriter& writer(const Database& db, std::optional<PlainRowWriter>& plain) const;
    // Room for one row's values while it is copied in.
    struct RowBuffer {
        std::vector<std::string_view> values;
        std::vector<std::array<char, 24>> integers; // integer values written out as text
    };
    // Appends the statement's row (rowid first), noting what its values hold beyond text.
    static void appendRow(Rows& rows, const Statement& statement, RowBuffer& buffer);
    QString cellText(int row, int column) const;
    void announceMove();

    QString m_name;
    const Database* m_database = nullptr;
    RowWriter* m_writer = nullptr;

    QString m_table;
    QString m_sql;
    QStringList m_params;
    bool m_wholeTable = false; // a selection without a WHERE: every row of the table
    // For a selection of rows containing a text: the column and the LIKE pattern, or the text
    // that must be found there as whole parts.
    struct Containing {
        QString column;
        std::string pattern;
        bool wholeParts = false;
    };
    std::optional<Containing> m_containing;

    State m_state = State::Inactive;
    Rows m_rows;
    // The file's stamp when the rows were read, for as long as they are exactly what was read
    // (or were kept in step with this dataset's own writes).
    std::optional<Database::ChangeStamp> m_rowsStamp;
    std::optional<KeptResult> m_kept;
    // The whole table read last, held while a selection chosen from it is open, for the next.
    std::optional<KeptResult> m_base;
    int m_current = -1;
    bool m_eof = true;

    std::vector<std::optional<QString>> m_pending; // the edit buffer, one slot per field
    bool m_modified = false;
    int m_disabled = 0;
    std::uint64_t m_reads = 0;
    bool m_ownWrite = false; // one of the dataset's own writes is running
};

class Dataset::ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    ReadAhead(ReadAhead&&) noexcept;
    ReadAhead& operator=(ReadAhead&&) noexcept;

private:
    friend class Dataset;
    std::unique_ptr<KeptResult> m_result;
};

// Keeps a dataset's moves unannounced for one scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Dataset& dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ControlsDisabled() { m_dataset.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Dataset& m_dataset;
};

// Links a dataset to the data-aware controls; with automatic edit on, a control that changes a
// value puts the current row into edit state by itself.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Dataset* dataset, QObject* parent = nullptr)
        : QObject(parent), m_dataset(dataset) {}

    Dataset* dataset() const { return m_dataset; }
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

private:
    Dataset* m_dataset;
    bool m_autoEdit = true;
};

} // namespace platform
