#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform {

// Everything a file dialog is asked to show; tests read it and answer without a person.
struct FileRequest {
    // OpenMany: several existing files at once; Folder: one existing folder.
    enum class Mode { Open, Save, OpenMany, Folder };
    Mode mode = Mode::Open;
    QString caption;
    // The folder, or the folder and a proposed file name.
    QString path;
    QString filter;
};

// The chosen file's (or folder's) full path; empty when the user cancelled.
using FileHandler = std::function<QString(const FileRequest&)>;

// Replaces how file dialogs are shown (tests); an empty handler restores the real QFileDialog.
void setFileHandler(FileHandler handler);

// Asks for one file through the current handler.
QString askFile(QWidget* parent, const FileRequest& request);

// The chosen files' full paths; empty when the user cancelled.
using FilesHandler = std::function<QStringList(const FileRequest&)>;

// Replaces how the choice of several files is shown (tests); an empty handler restores the real
// QFileDialog.
void setFilesHandler(FilesHandler handler);

// Asks for one or more existing files (mode OpenMany) through the current handler.
QStringList askFiles(QWidget* parent, const FileRequest& request);

} // namespace platform
