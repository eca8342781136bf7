#pragma once

class QLabel;
class QString;
class QWidget;

// Puts the line "数据文件夹: <folder>" on the about page, under the line `above`, so a user can
// find the ledger and the backups to copy them. The label is named "LabelDataFolder".
QLabel* addDataFolderLine(QWidget* page, const QWidget* above, const QString& folder);

// The folder as the about page names it: native separators, no trailing "/" (but "/" itself).
QString dataFolderText(const QString& folder);
