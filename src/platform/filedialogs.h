#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// Everything a file dialog is asked to show; tests read it and answer without a person.
struct FileRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString caption;
    // The folder, or the folder and a proposed file name.
    QString path;
    QString filter;
};

// The chosen file's full path; empty when the user cancelled.
using FileHandler = std::function<QString(const FileRequest&)>;

// Replaces how file dialogs are shown (tests); an empty handler restores the real QFileDialog.
void setFileHandler(FileHandler handler);

// Asks for one file through the current handler.
QString askFile(QWidget* parent, const FileRequest& request);

} // namespace platform
