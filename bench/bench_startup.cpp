// Times the program's start, from process start to the main window's first paint, on an empty
// ledger and on a ledger of 100,000 rows, and reads the peak memory at that paint. Each start is
// a process of its own (this benchmark run again with --child), so nothing is warm but the
// operating system's file cache, as for a user who starts the program a second time.
//
// Usage: bench_startup [--reps N] [ROWS]   (default: 5 repetitions at 100000 rows)
#include "benchsupport.h"

#include "Unit1.h"
#include "windowset.h"

#include "platform/core/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

using bench::Clock;

// The monotonic clock in nanoseconds, the same clock in every process of the machine.
long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The peak resident memory of this process so far, in KiB.
long long peakResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Reports the moment the main window has painted once, then ends the event loop.
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Runs once this paint and the rest of its update have been done.
            QTimer::singleShot(0, [] {
                std::printf("painted %lld %lld\n", monotonicNanoseconds(), peakResidentKib());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

// The program's own start (as main.cpp does it) on the ledger folder `folder`.
int runChild(int argc, char** argv, const QString& folder)
{
    int qtArgc = 1;
    const bench::Application app(qtArgc, argv);
    (void)argc;
    platform::setProgramFolder(folder);
    const bench::BoxWatch boxes;

    const WindowSet windows;
    if (windows.terminateRequested() || !boxes.texts().isEmpty()) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(boxes.texts()));
        return 1;
    }
    FirstPaint firstPaint;
    windows.mainWindow().installEventFilter(&firstPaint);
    windows.mainWindow().show();
    const int result = QApplication::exec();
    windows.mainWindow().hide();
    return result;
}

struct Start {
    double ms = 0;
    long long peakKib = 0;
};

Start startOnce(const QString& folder)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child"), folder});
    const long long started = monotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the start failed: " + child.readAllStandardError().toStdString());
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words.at(0) != "painted")
        throw std::runtime_error("the start reported no paint");
    return {double(words.at(1).toLongLong() - started) / 1e6, words.at(2).toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
    bench::preferOffscreen();
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    return bench::runBenchmark("bench_startup [--reps N] [ROWS]", {5, {100000}}, 1, 1, [](const bench::RunSize& size) {
        const int repetitions = size.repetitions;
        const int rows = size.rows.front();
        const bench::LedgerFolder empty(0);
        const bench::LedgerFolder full(rows);
        bench::PlainScan scan(full.ledgerPath());
        std::vector<double> emptyMs, fullMs, scans, emptyKib, fullKib, excess;
        for (int rep = 0; rep < repetitions; ++rep) {
            // Alternate the order, so neither start always follows the other.
            const bool emptyFirst = rep % 2 == 0;
            const Start first = startOnce(emptyFirst ? empty.path() : full.path());
            const Start second = startOnce(emptyFirst ? full.path() : empty.path());
            const Start& e = emptyFirst ? first : second;
            const Start& f = emptyFirst ? second : first;
            emptyMs.push_back(e.ms);
            fullMs.push_back(f.ms);
            emptyKib.push_back(double(e.peakKib));
            fullKib.push_back(double(f.peakKib));
            scans.push_back(scan.timed(rows));
            // Each start is set against the bare start and the scan beside it, so that a busy
            // moment of the machine weighs on one pair only, which the median leaves out.
            excess.push_back((f.ms - e.ms) / scans.back());
            std::printf("start %d: empty %.1f ms, %d rows %.1f ms, scan %.1f ms: %.2f scans beyond\n", rep + 1, e.ms,
                        rows, f.ms, scans.back(), excess.back());
        }
        const double scanMs = bench::summarise(scans).median;
        const bench::Summary bare = bench::summarise(emptyMs);
        const bench::Summary loaded = bench::summarise(fullMs);
        const double bareKib = bench::summarise(emptyKib).median;
        const double loadedKib = bench::summarise(fullKib).median;
        const double textBytes = double(scan.textBytes());
        const double excessScans = bench::summarise(excess).median;
        const double excessRatio = (loadedKib - bareKib) * 1024.0 / textBytes;

        std::printf("start to the main window's first paint, %d repetitions, median (best) in ms\n", repetitions);
        std::printf("%10s  %17s  %12s\n", "ledger", "start", "peak memory");
        std::printf("%10s  %8.1f (%6.1f)  %8.1f MiB\n", "empty", bare.median, bare.best, bareKib / 1024);
        std::printf("%10d  %8.1f (%6.1f)  %8.1f MiB\n", rows, loaded.median, loaded.best, loadedKib / 1024);
        std::printf("plain scan of %d rows: %.1f ms; table text: %.1f MiB\n", rows, scanMs, textBytes / 1048576);
        std::printf("start beyond the bare start (median of the starts' own): %.2f scans (goal within 1.5); memory "
                    "beyond it: %.2f x the text (goal within 1.5)\n", excessScans, excessRatio);
        std::printf("figure startup_ms_empty %.1f\n", bare.median);
        std::printf("figure startup_ms_%d %.1f\n", rows, loaded.median);
        std::printf("figure startup_excess_scans_%d %.3f\n", rows, excessScans);
        std::printf("figure peak_rss_excess_ratio_%d %.3f\n", rows, excessRatio);
    });
}
