// What the benchmarks share: the application and the command line every main() reads, a
// generated ledger, the plain scan they are measured against, the program's windows
// pointed at a temporary folder, and medians.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ledger/entry.h"

#include "platform/core/sqlite.h"

class WindowSet;

namespace bench {

// Offscreen unless QT_QPA_PLATFORM already names a platform; before any application is made, so
// that child processes inherit it too.
void preferOffscreen();

// The application of a benchmark's main(): offscreen unless told otherwise, under the program's name.
class Application {
public:
    Application(int& argc, char** argv);

private:
    QApplication m_app;
};

struct RunSize {
    int repetitions = 1;
    std::vector<int> rows;
};

// A benchmark's main() after its application is made. Reads the command line `[--reps N] [ROWS...]`:
// up to `maxRowCounts` row counts of at least `minRows` each, which replace the default rows when
// given; on anything else prints "usage: <usage>" and gives 2. Then runs `measure`; what that
// throws is printed as "<program>: <message>" and gives 1. Else gives 0.
int runBenchmark(const char* usage, RunSize defaults, int maxRowCounts, int minRows,
                 const std::function<void(const RunSize&)>& measure);

using Clock = std::chrono::steady_clock;

// Makes the program's empty ledger at `path`; throws when it cannot.
void createLedger(const QString& path);

// Rows added to table `data` of the ledger at `path`, all in one transaction that commit() ends;
// rolled back when it is not reached.
class LedgerRows {
public:
    explicit LedgerRows(const QString& path);

    void add(const Entry& entry);
    void commit();

private:
    platform::Database m_db;
    std::optional<platform::Transaction> m_transaction;
    std::optional<platform::Statement> m_insert;
};

// A generated remark: empty for seven rows in ten, else 10 to 40 characters from `characters`.
QString generatedRemark(std::mt19937& random, const QString& characters);

double millisecondsSince(Clock::time_point start);

struct Summary {
    double best = 0;
    double median = 0;
};
Summary summarise(std::vector<double> times);

// The sums the status bar must show: only the kinds "支出" and "收入" count.
struct ExpectedTotals {
    qint64 expense = 0;
    qint64 income = 0;
};

// Fills the ledger at `path` with `rows` generated entries in one transaction, from a fixed seed.
ExpectedTotals fillLedger(const QString& path, int rows);

// A read-only connection of its own for the plain scan: one pass over every row and column of
// table `data` through the C API, as the floor that the program is measured against.
class PlainScan {
public:
    explicit PlainScan(const QString& path);

    // Times one scan; throws when it reads another number of rows than `rows`.
    double timed(int rows);
    // The bytes of text one scan reads: the table's text size.
    std::size_t textBytes() const { return m_bytes; }

private:
    platform::Database m_db;
    std::size_t m_bytes = 0;
};

// The disk's floor for any action that writes: one row inserted and committed, with the same
// journal and the same syncing as the ledger, into a scratch file beside it.
class CommitFloor {
public:
    explicit CommitFloor(const QString& folder);

    double timed();

private:
    platform::Database m_db;
};

// A temporary program folder with a ledger of `rows` generated entries.
class LedgerFolder {
public:
    explicit LedgerFolder(int rows);
    QString path() const { return m_dir.path(); }
    QString ledgerPath() const { return m_dir.filePath(QStringLiteral("data.mdb")); }
    const ExpectedTotals& totals() const { return m_totals; }

private:
    QTemporaryDir m_dir;
    ExpectedTotals m_totals;
};

// While it lives, every message box is an error of the run, answered at once and kept.
class BoxWatch {
public:
    BoxWatch();
    ~BoxWatch();
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // Throws when any message box was shown.
    void checkNoBoxes(const char* when) const;
    QString texts() const { return m_boxes.join(u' '); }

private:
    QStringList m_boxes;
};

// The program's windows on a ledger folder, the main window shown, under a BoxWatch.
class RunningProgram {
public:
    explicit RunningProgram(const LedgerFolder& folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void checkNoBoxes(const char* when) const { m_boxes.checkNoBoxes(when); }

private:
    BoxWatch m_boxes;
    std::unique_ptr<WindowSet> m_windows;
};

// Throws unless the status panels show these totals and this count text.
void expectTotals(const QString& countText, const ExpectedTotals& totals);

} // namespace bench
