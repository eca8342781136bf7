/*
 * Wraps the SQLite C API. Database owns one connection handle, opened with extended result codes,
 * a busy timeout and a small page cache. Statement prepares SQL on that connection, binds
 * parameters numbered from 1, steps through rows and reads columns, and turns every engine error
 * into a thrown Error carrying the connection's message. Transaction, ScanOnly, OnlineBackup and
 * StatementTrace act on the Database they are given and undo or finish their effect in their
 * destructors. changeStamp combines a per-opening id with the engine's change counters, so callers
 * can tell whether content may have changed between two stamps.
 */
#include "platform/core/sqlite.h"

#include "platform/core/errors.h"

#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The page cache of every connection: 1 MiB.
constexpr const char* kCacheSize = "PRAGMA cache_size = -1024";

// Another program (a second Kestrilan on the same ledger, a sync or backup tool, the sqlite3 shell)
// may hold the file's lock for a moment: wait that long for it before giving up.
constexpr int busyTimeoutMs = 5000;

} // namespace

Database::~Database()
{
    close();
}

void Database::open(const QString& path, int flags)
{
    // Closing first means a Database that is opened again gives up its old handle.
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle: its message is used when there is one, and it
        // is closed either way.
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(text);
    }
    m_db = db;
    // Counters of different openings are not comparable: each opening gets its own id. Connections
    // are opened on more than one thread (the backups are read away from the window's).
    static std::atomic<std::uint64_t> openings = 0;
    // The counter is incremented before it is read, so ids start at 1; takeOver leaves 0 in the
    // connection it empties.
    m_openId = ++openings;
    // lastFailure masks these extended codes back to their primary code.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // A reload of an unchanged table reads nothing, and a changed one is read once: a small page
    // cache (1 MiB) is enough, and a large one would hold a second copy of the table in memory.
    sqlite3_exec(m_db, kCacheSize, nullptr, nullptr, nullptr);
}

// Each connection is used by one thread only, so SQLite's per-call locking is not needed.
void Database::openExisting(const QString& path)
{
    // Without SQLITE_OPEN_CREATE, a missing file fails to open instead of being created.
    open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

void Database::openReadOnly(const QString& path)
{
    open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

void Database::createNew(const QString& path)
{
    // SQLite ignores SQLITE_OPEN_EXCLUSIVE: the file is made exclusively first, so that nothing
    // already there is ever opened, let alone written. An empty file is an empty database.
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes this fail when the path already exists, and the errno text is thrown; the 0666
    // mode is still narrowed by the umask.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Error(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    // If SQLite cannot open the new file, it is removed so that no stray empty file is left
    // behind.
    try {
        open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    } catch (...) {
        ::unlink(name.constData());
        throw;
    }
}

void Database::close() noexcept
{
    // Calling this again is harmless. sqlite3_close_v2 defers the real close until unfinalized
    // statements and backups are done.
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::takeOver(Database& other) noexcept
{
    // Without this check, the handle would be closed before it was taken.
    if (&other == this)
        return;
    close();
    m_db = std::exchange(other.m_db, nullptr);
    m_openId = std::exchange(other.m_openId, 0);
}

// -64 means 64 KiB. The cache stays small during a single pass, and the destructor restores the
// usual 1 MiB.
Database::ScanOnly::ScanOnly(const Database& db) noexcept
    : m_db(db)
{
    if (m_db.m_db)
        sqlite3_exec(m_db.m_db, "PRAGMA cache_size = -64", nullptr, nullptr, nullptr);
}

Database::ScanOnly::~ScanOnly()
{
    if (m_db.m_db)
        sqlite3_exec(m_db.m_db, kCacheSize, nullptr, nullptr, nullptr);
}

// Only the first statement in `sql` is prepared. Any rows it returns are stepped past and
// discarded.
void Database::exec(const QString& sql, const QStringList& params) const
{
    Statement statement(*this, sql);
    statement.bindAll(params);
    while (statement.step()) {
    }
}

void Database::execScript(const QString& sql) const
{
    // Unlike exec, this runs every statement in the text but takes no parameters. The message
    // sqlite3_exec allocates must be released with sqlite3_free.
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : errorText();
        sqlite3_free(message);
        throw Error(text);
    }
}

std::int64_t Database::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    // Counts only the most recent INSERT, UPDATE or DELETE on this connection.
    return sqlite3_changes(m_db);
}

std::int64_t Database::totalChanges() const
{
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

bool Database::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

Transaction::Transaction(const Database& db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at the start, so waiting on another writer happens here
    // rather than at the first write. m_open is set only after this succeeds.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction()
{
    // A failed statement or COMMIT may leave the transaction open: it is rolled back here.
    if (m_open && m_db.inTransaction())
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

OnlineBackup::OnlineBackup(const Database& target, const Database& source)
    : m_target(target)
    , m_backup(sqlite3_backup_init(target.handle(), "main", source.handle(), "main"))
{
    // Backup errors are recorded on the destination connection, so its message is thrown.
    if (!m_backup)
        throw Error(target.errorText());
}

OnlineBackup::~OnlineBackup()
{
    // After copyAll, m_backup is null, and finishing a null backup does nothing.
    sqlite3_backup_finish(m_backup);
}

void OnlineBackup::copyAll()
{
    // -1 copies every page in one step, and SQLITE_DONE is returned only when the copy is
    // complete. finish runs even if the step failed.
    const int stepped = sqlite3_backup_step(m_backup, -1);
    const int finished = sqlite3_backup_finish(std::exchange(m_backup, nullptr));
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw Error(m_target.errorText());
}

StatementTrace::StatementTrace(const Database& db, std::function<void(const QString& sql)> seen)
    : m_db(db)
    , m_seen(std::move(seen))
{
    // SQLite calls traced each time a statement starts running, passing this object as context, so
    // the object has to stay where it is while the trace is installed. A mask of 0 in the
    // destructor removes it.
    sqlite3_trace_v2(m_db.handle(), SQLITE_TRACE_STMT, &StatementTrace::traced, this);
}

StatementTrace::~StatementTrace()
{
    sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr);
}

int StatementTrace::traced(unsigned, void* context, void* statement, void*)
{
    // sqlite3_sql gives the statement's text as prepared, without its bound values.
    static_cast<StatementTrace*>(context)->m_seen(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

Database::Failure Database::lastFailure() const
{
    // Masking drops the extended bits, so an extended corruption code still maps to Corrupt. A
    // closed connection gives Other.
    switch (m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_OK) {
    case SQLITE_NOTADB:
        return Failure::NotADatabase;
    case SQLITE_CORRUPT:
        return Failure::Corrupt;
    default:
        return Failure::Other;
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // If COMMIT throws, m_open stays true and the destructor rolls the transaction back.
    m_open = false;
}

QString Database::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

bool Database::ChangeStamp::operator==(const ChangeStamp& other) const
{
    // Stamps are equal only when all four fields match, so stamps from different openings never
    // compare equal.
    return openId == other.openId && dataVersion == other.dataVersion && totalChanges == other.totalChanges
        && fileVersion == other.fileVersion;
}

std::size_t Database::fileBytes() const noexcept
{
    const auto pragma = [this](const char* sql) -> std::int64_t {
        sqlite3_stmt* statement = nullptr;
        std::int64_t value = 0;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    if (!m_db)
        return 0;
    const std::int64_t bytes = pragma("PRAGMA page_count") * pragma("PRAGMA page_size");
    return bytes > 0 ? std::size_t(bytes) : 0;
}

std::optional<Database::ChangeStamp> Database::changeStamp() const noexcept
{
    // Inside an open transaction the counters cannot vouch for the content: a rollback moves none.
    if (!m_db || !sqlite3_get_autocommit(m_db))
        return std::nullopt;
    ChangeStamp stamp;
    stamp.openId = m_openId;
    // The pragma begins a read of the file, which also brings the file's commit counter up to date.
    sqlite3_stmt* pragma = nullptr;
    // Any failure to read a counter gives no stamp rather than a partial one.
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &pragma, nullptr) != SQLITE_OK) {
        sqlite3_finalize(pragma);
        return std::nullopt;
    }
    const bool read = sqlite3_step(pragma) == SQLITE_ROW;
    if (read)
        stamp.dataVersion = sqlite3_column_int64(pragma, 0);
    sqlite3_finalize(pragma);
    if (!read)
        return std::nullopt;
    unsigned int fileVersion = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &fileVersion) != SQLITE_OK)
        return std::nullopt;
    stamp.fileVersion = fileVersion;
    // This counts this connection's own writes alongside the file-level counters.
    stamp.totalChanges = sqlite3_total_changes64(m_db);
    return stamp;
}

Statement::Statement(const Database& db, const QString& sql)
    : m_db(db)
{
    if (!db.isOpen())
        throw Error(db.errorText());
    const QByteArray text = sql.toUtf8();
    // Passing the byte length means no terminator is needed.
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const QString message = db.errorText();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(message);
    }
    // Text made only of whitespace or comments prepares successfully to no statement, which is
    // rejected here.
    if (!m_stmt)
        throw Error(QStringLiteral("empty statement"));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is freed when this returns.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw Error(m_db.errorText());
}

void Statement::bindAll(const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        bind(i + 1, texts.at(i));
}

void Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        throw Error(m_db.errorText());
}

void Statement::bindBlob(int index, const QByteArray& bytes)
{
    if (sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw Error(m_db.errorText());
}

Statement& StatementCache::operator()(const QString& sql)
{
    // One prepared statement per SQL text. On reuse it is reset and its bindings cleared, so
    // earlier parameters do not carry into the next run.
    std::unique_ptr<Statement>& statement = m_statements[sql];
    if (!statement) {
        statement = std::make_unique<Statement>(m_db, sql);
    } else {
        statement->reset();
    }
    return *statement;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or completion becomes an Error carrying the connection's
    // message.
    throw Error(m_db.errorText());
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings turns every parameter back into NULL.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

std::string_view Statement::columnUtf8(int column) const
{
    // The view points into SQLite's memory and stays valid only until the next step or reset, or
    // until the column is converted. A NULL value gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return {text, std::size_t(sqlite3_column_bytes(m_stmt, column))};
}

QByteArray Statement::columnBlob(int column) const
{
    const void* bytes = sqlite3_column_blob(m_stmt, column);
    return bytes ? QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QString Statement::columnText(int column) const
{
    const std::string_view text = columnUtf8(column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::int64_t Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

// Callers ask for this before reading the value as text, because that read may convert the stored
// value.
Statement::Storage Statement::columnStorage(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return Storage::Null;
    case SQLITE_TEXT:
        return Storage::Text;
    case SQLITE_INTEGER:
        return Storage::Integer;
    default:
        return Storage::Other;
    }
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Embedded quotes are doubled, so my"tab becomes "my""tab".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace platform
