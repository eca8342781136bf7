// What the benchmarks share: a generated ledger, the plain scan they are measured against, the
// program's windows pointed at a temporary folder, and medians.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3;
class WindowSet;

namespace bench {

using Clock = std::chrono::steady_clock;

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
    ~PlainScan();
    PlainScan(const PlainScan&) = delete;
    PlainScan& operator=(const PlainScan&) = delete;

    // Times one scan; throws when it reads another number of rows than `rows`.
    double timed(int rows);
    // The bytes of text one scan reads: the table's text size.
    std::size_t textBytes() const { return m_bytes; }

private:
    sqlite3* m_db = nullptr;
    std::size_t m_bytes = 0;
};

// The disk's floor for any action that writes: one row inserted and committed, with the same
// journal and the same syncing as the ledger, into a scratch file beside it.
class CommitFloor {
public:
    explicit CommitFloor(const QString& folder);
    ~CommitFloor();
    CommitFloor(const CommitFloor&) = delete;
    CommitFloor& operator=(const CommitFloor&) = delete;

    double timed();

private:
    sqlite3* m_db = nullptr;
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

// The program's windows on a ledger folder, the main window shown; every message box during the
// run is an error of the run, answered at once and kept.
class RunningProgram {
public:
    explicit RunningProgram(const LedgerFolder& folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Throws when any message box was shown.
    void checkNoBoxes(const char* when) const;

private:
    std::shared_ptr<QStringList> m_boxes;
    std::unique_ptr<WindowSet> m_windows;
};

// Throws unless the status panels show these totals and this count text.
void expectTotals(const QString& countText, const ExpectedTotals& totals);

} // namespace bench
