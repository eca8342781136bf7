// Build step: puts an empty ledger at the path given, unless a file is already there.
#include "ledger/ledgerfile.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/data.mdb\n", argv[0]);
        return 2;
    }
    QString error;
    if (!ledgerfile::createIfMissing(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
