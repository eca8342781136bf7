#pragma once

#include <QStringView>

// The number formats of a workbook's styles, for the sheet reader: which of them show a date.
namespace xlsx {

bool isBuiltInDateFormat(int id);
bool isDateFormatCode(QStringView code);

} // namespace xlsx
