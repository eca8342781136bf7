// A driver for the fuzz targets without libFuzzer: runs LLVMFuzzerTestOneInput once over each file
// named, or over every file in a folder named, and says how many it ran. Every build compiles the
// targets with it, so that they cannot fall behind the libraries; it also replays a found input
// under any compiler or debugger.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that need a start (most do); libFuzzer calls it once, and so does this.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool runFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    long ran = 0;
    bool failed = false;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(path).isDir()) {
            failed |= !runFile(path);
            ran += 1;
            continue;
        }
        QDirIterator files(path, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            failed |= !runFile(files.next());
            ++ran;
        }
    }
    std::printf("ran %ld inputs\n", ran);
    return failed ? 1 : 0;
}
