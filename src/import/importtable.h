#pragma once

#include "import/csv.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Every file chosen for import becomes tables of text cells first: CSV text is parsed, a
// workbook's first sheet is read, a ZIP's readable entries are each made into a table. The bill
// rules and the plain CSV columns then work on those tables, whatever file they came from.
namespace importtable {

struct Table {
    // The file it came from, as the user knows it ("账单.zip/账单.csv" for a ZIP's entry).
    QString name;
    // The records, each with its line in the text or its row in the sheet.
    csv::Table cells;
    // Read from a workbook's sheet, whose dates are values, not texts as typed.
    bool fromWorkbook = false;
    // The first lines of the file as text, for the message of a file that is no bill: at most
    // five lines with text, each cut to 60 characters, and "(二进制内容)" for binary noise.
    QStringList head;
};

// Asks the user for the password of an encrypted ZIP named `archiveName`, offering each password
// typed to `tryPassword` (true when it opened the entry) until one is right: then true. False
// when the user gave up. The password is never kept.
using PasswordPrompt = std::function<bool(const QString& archiveName,
                                          const std::function<bool(const QByteArray& password)>& tryPassword)>;

// The tables of one chosen file, by its content, whatever its name says: a ZIP of bills, a
// workbook, or text (UTF-8 or UTF-16 with a mark, UTF-8, else code page 936). Nothing when the
// user cancelled a password question. Throws platform::Error with the reason when the file cannot
// be read at all (a damaged ZIP or workbook, a ZIP bomb, a ZIP without a readable entry).
std::optional<std::vector<Table>> readFile(const QString& name, const QByteArray& bytes,
                                           const PasswordPrompt& prompt = {});

// Decoded text as one table: the separator is a comma, or the tab or semicolon of the first
// line with text when that line has no comma. Throws platform::Error when the text holds more
// cells than csv::kLargestCellCount.
Table fromText(const QString& name, QStringView text);

// Why a table is not imported when it is neither a known bill nor the ledger's own CSV, naming
// the file, what can be imported and the file's first lines: "“x.csv”: 不是能识别的账单或导出文件。
// 能导入: …。" and "文件开头: …".
QString unrecognisedText(const Table& table);

} // namespace importtable
