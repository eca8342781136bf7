#pragma once

#include "import/csv.h"

#include <QByteArray>
#include <QString>

// The banks' PDF statements: the words of each page with their places, through Poppler, laid out
// again as the table the bank printed.
namespace pdfstatement {

// True when the bytes are a PDF file.
bool isPdf(const QByteArray& bytes);

// The statement's lines as records: the lines before its table as one cell each, then the
// table's header and rows, each word in the column whose heading stands above it, a row's
// wrapped text joined to it, a header repeated on later pages left out. Throws platform::Error
// naming `name` when the PDF cannot be read or is locked, when it holds no text ("PDF 中没有文字
// (可能是扫描件)"), or when it names a bank whose statements Kestrilan does not read
// ("不支持的银行对账单: …"). A PDF of a bank read here whose table is of no known layout comes
// back as its lines, for the import's refusal of an unknown file.
csv::Table readStatement(const QByteArray& bytes, const QString& name);

} // namespace pdfstatement
