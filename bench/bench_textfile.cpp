// Times the category list file at a size no family reaches: 10 MB of short lines in code page 936,
// and one 10 MB line, each read and then written back through the safe write. Each figure is the
// median of the repetitions; the goal is under one second for either.
//
// Usage: bench_textfile [--reps N]   (default: 5 repetitions)
#include "benchsupport.h"

#include "platform/core/textfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

struct Case {
    const char* name;
    QByteArray bytes;
};

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);

    return bench::runBenchmark("bench_textfile [--reps N]", {5, {1}}, 0, 1, [](const bench::RunSize& size) {
        // "家庭支出\r\n" in code page 936: a category list's line.
        const QByteArray line = QByteArray::fromHex("bcd2cda5d6a7b3f60d0a");
        const int lineCount = 10 * 1024 * 1024 / int(line.size());
        const std::vector<Case> cases{
            {"short_lines", line.repeated(lineCount)},
            {"one_line", QByteArray("a\r\n") + QByteArray(10 * 1024 * 1024, 'x')},
        };
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString path = dir.filePath(QStringLiteral("XMLB.txt"));
        std::printf("the category list file of 10 MB, %d repetitions, median (best) in ms\n", size.repetitions);
        for (const Case& c : cases) {
            std::vector<double> reads;
            std::vector<double> writes;
            for (int rep = 0; rep < size.repetitions; ++rep) {
                putFile(path, c.bytes);
                bench::Clock::time_point start = bench::Clock::now();
                const platform::TextLines list = platform::readTextLines(path);
                reads.push_back(bench::millisecondsSince(start));
                if (list.lines.isEmpty())
                    throw std::runtime_error("the list read as empty");
                start = bench::Clock::now();
                platform::writeTextLines(path, list.lines, list.encoding);
                writes.push_back(bench::millisecondsSince(start));
            }
            const bench::Summary read = bench::summarise(reads);
            const bench::Summary write = bench::summarise(writes);
            std::printf("%s: read %.1f (%.1f), write %.1f (%.1f)\n", c.name, read.median, read.best, write.median,
                        write.best);
            std::printf("figure textfile_read_%s_ms %.1f\n", c.name, read.median);
            std::printf("figure textfile_write_%s_ms %.1f\n", c.name, write.median);
        }
    });
}
