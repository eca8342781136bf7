#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_backup;

namespace platform {

// One SQLite connection, closed when it goes out of scope.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file for reading and writing, never creating it; a read-only file
    // opens read-only. Throws platform::Error with SQLite's text on failure.
    void openExisting(const QString& path);
    // Opens an existing file for reading only.
    void openReadOnly(const QString& path);
    // Makes a new, empty database file at `path` and opens it; fails when anything is there.
    void createNew(const QString& path);
    void close() noexcept;
    bool isOpen() const noexcept { return m_db != nullptr; }
    // Closes this connection and takes `other`'s in its place, counters and all; `other` is left
    // closed. For a connection opened on another thread, once that thread is done with it.
    void takeOver(Database& other) noexcept;

    // Runs statements that return no rows, with optional bound texts.
    void exec(const QString& sql, const QStringList& params = {}) const;
    // Runs every statement of a script (texts separated by ";"), without bound values.
    void execScript(const QString& sql) const;
    std::int64_t lastInsertRowid() const;
    int changes() const;
    // Rows this connection has written since it opened, committed or not.
    std::int64_t totalChanges() const;
    // True while a transaction is open on this connection.
    bool inTransaction() const;
    // True when the file is open for reading only (opened so, or read-only on disk).
    bool isReadOnly() const;

    sqlite3* handle() const noexcept { return m_db; }
    QString errorText() const;
    // What the last failed call met, for the errors a caller words in its own terms.
    enum class Failure { Other, NotADatabase, Corrupt };
    Failure lastFailure() const;

    // What the file's content looked like to this connection at one moment: equal stamps mean
    // nothing was written in between, by this connection or any other.
    struct ChangeStamp {
        std::uint64_t openId = 0;       // which opening of a connection the counters belong to
        std::int64_t dataVersion = 0;   // PRAGMA data_version: commits by other connections
        std::int64_t totalChanges = 0;  // rows this connection wrote, committed or not
        std::uint32_t fileVersion = 0;  // the file's own commit counter, any connection's commits
        bool operator==(const ChangeStamp& other) const;
        bool operator!=(const ChangeStamp& other) const { return !(*this == other); }
    };
    // The size of the main database file in bytes (its pages); 0 when it cannot be read.
    std::size_t fileBytes() const noexcept;

    // While it lives, the connection keeps next to no pages in its cache: a read that goes
    // through a whole table once would only fill it with pages already copied out.
    class ScanOnly {
    public:
        explicit ScanOnly(const Database& db) noexcept;
        ~ScanOnly();
        ScanOnly(const ScanOnly&) = delete;
        ScanOnly& operator=(const ScanOnly&) = delete;

    private:
        const Database& m_db;
    };

    // The stamp now; empty when there is no connection, a transaction is open or the counters
    // cannot be read.
    std::optional<ChangeStamp> changeStamp() const noexcept;

private:
    void open(const QString& path, int flags);
    sqlite3* m_db = nullptr;
    std::uint64_t m_openId = 0;
};

// One prepared statement, finalised when it goes out of scope. Values are always bound.
class Statement {
public:
    Statement(const Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QString& text); // index from 1
    void bindAll(const QStringList& texts);
    void bind(int index, std::int64_t value);
    void bindBlob(int index, const QByteArray& bytes);

    // True when a row is ready; false when done. Throws on an engine error.
    bool step();
    // Makes the statement ready to run again with new values (none bound: NULL).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // The column as UTF-8 text; NULL reads as empty text.
    std::string_view columnUtf8(int column) const;
    // The same as text; NULL reads as empty text.
    QString columnText(int column) const;
    std::int64_t columnInt64(int column) const;
    QByteArray columnBlob(int column) const;
    // What SQL sees of the column beyond its text: NULL, a value stored as text or as an
    // integer, or another. Asked before the value is read as text, which may convert it.
    enum class Storage { Null, Text, Integer, Other };
    Storage columnStorage(int column) const;

private:
    const Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Statements prepared once and run many times within one task (a merge of thousands of records):
// each is handed out reset and with no values bound; all are finalised when the cache goes, which
// must be before the connection closes.
class StatementCache {
public:
    explicit StatementCache(const Database& db) : m_db(db) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    const Database& database() const { return m_db; }
    Statement& operator()(const QString& sql);

private:
    const Database& m_db;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
};

// One transaction on a connection: begun (immediately, so a write lock is taken at once) when
// made, rolled back when it goes out of scope without commit().
class Transaction {
public:
    explicit Transaction(const Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    const Database& m_db;
    bool m_open = false;
};

// One run of SQLite's online backup of a whole database onto another connection's, finished when
// it goes out of scope. The copy replaces everything the target held.
class OnlineBackup {
public:
    // Throws Error with the target's text when the copy cannot start (the target busy).
    OnlineBackup(const Database& target, const Database& source);
    ~OnlineBackup();
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;

    // Copies all pages in one step, so the whole copy comes from a single read transaction on the
    // source and cannot mix states from before and after another connection's commit; the target
    // is written in one transaction of its own, which the engine rolls back when the copy fails.
    // Throws Error with the target's text.
    void copyAll();

private:
    const Database& m_target;
    sqlite3_backup* m_backup = nullptr;
};

// While it lives, calls `seen` with the text of every statement that starts to run on the
// connection: what tests and measurements use to count the reads of a table.
class StatementTrace {
public:
    StatementTrace(const Database& db, std::function<void(const QString& sql)> seen);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

private:
    static int traced(unsigned type, void* context, void* statement, void* unused);
    const Database& m_db;
    std::function<void(const QString&)> m_seen;
};

// Double-quotes an identifier for SQL text (only fixed column and table names reach here).
QString quoteIdentifier(const QString& name);

} // namespace platform
