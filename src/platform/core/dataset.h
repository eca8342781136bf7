#pragma once

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class Error;
struct KeptResult;
struct Selection;

// A query with a static result held on the client: Open reads the whole result, the current row
// is an index into it, and Edit/Post/Delete of the current row reach the table by its rowid.
// Every error it raises carries its name and ": " before the text.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(QString name, QObject* parent = nullptr);
    ~Dataset() override;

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
    // The selection as it stands, to be put back after the dataset served another one; putting
    // it back closes the dataset, as setSelect does.
    Selection selection() const;
    void setSelection(const Selection& selection);
    // Where the dataset's writes go. Without one the dataset is read-only: every write fails
    // before anything changes.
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
    using RowChanges = platform::RowChanges;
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

    int recordCount() const;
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

    int fieldCount() const;
    const QStringList& fieldNames() const;
    int fieldIndex(const QString& field) const;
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
    // The selection, its rows and the results kept for the next opens.
    struct Private;

    [[noreturn]] void fail(const QString& text) const;
    // Rethrows an engine error with the dataset's name before it (once).
    [[noreturn]] void failWith(const Error& error) const;
    const Database& database() const;
    // Where a write goes; fails when there is none, as a dataset without a writer is read-only.
    RowWriter& writer() const;
    void checkActive() const;
    void checkBrowseMode();
    void resetResult();
    QString cellText(int row, int column) const;
    void announceMove();

    QString m_name;
    const Database* m_database = nullptr;
    RowWriter* m_writer = nullptr;

    std::unique_ptr<Private> d;

    State m_state = State::Inactive;
    // The file's stamp when the rows were read, for as long as they are exactly what was read
    // (or were kept in step with this dataset's own writes).
    std::optional<Database::ChangeStamp> m_rowsStamp;
    int m_current = -1;
    bool m_eof = true;

    std::vector<std::optional<QString>> m_pending; // the edit buffer, one slot per field
    bool m_modified = false;
    int m_disabled = 0;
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
