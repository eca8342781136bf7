#pragma once

#include "import/csv.h"

#include <QByteArray>
#include <QString>

// Old binary Excel workbooks (.xls, BIFF8), which banks still send, read through FreeXL.
namespace xls {

// True when the workbook is an old Excel file FreeXL reads (not an encrypted .xlsx, which is a
// compound file too).
bool isOldWorkbook(const QByteArray& bytes);

// The first worksheet as records of text cells, one per row, with its row as the line: text as
// written, numbers in their shortest exact form ("1234.5", "20260309"), dates "yyyy-MM-dd" and
// date-times "yyyy-MM-dd HH:mm:ss". Throws platform::Error naming `name` when the workbook cannot
// be read (damaged, protected by a password) or holds more than csv::kLargestCellCount cells.
csv::Table readFirstSheet(const QByteArray& bytes, const QString& name);

} // namespace xls
