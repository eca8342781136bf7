// Old binary Excel workbooks (.xls) and PDF statements made for the tests, the benchmarks and the
// fuzzers' seeds by small writers of our own: the least of each format that the readers the
// program uses (FreeXL, Poppler) accept. Nothing here is a real bank's file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace filemaker {

// A workbook of one sheet, "Sheet1", holding these rows of text cells (shared strings, BIFF8),
// in a compound file of one "Workbook" stream. Empty cells are left out.
QByteArray xls(const QList<QStringList>& rows);

// A word on a PDF page, its left edge and baseline in points from the page's bottom left.
struct PdfWord {
    double x = 0;
    double y = 0;
    QString text;
};
using PdfPage = QList<PdfWord>;

// A PDF of these pages (842 x 595 points, landscape), each word in a 9-point font whose every
// character is 9 points wide, with the map back to Unicode that text extraction reads. A page
// without words is drawn with a filled rectangle instead, as a scanned page holds only a picture.
QByteArray pdf(const QList<PdfPage>& pages);

// A statement as a bank prints it: `notes` lines at the top of the first page, then the table's
// header and rows in columns starting at `columnX`, `rowsPerPage` rows to a page (fewer where the
// page is full) with the header again on every page.
QByteArray pdfStatement(const QStringList& notes, const QStringList& header, const QList<QStringList>& rows,
                        const QList<double>& columnX, int rowsPerPage = 30);

} // namespace filemaker
