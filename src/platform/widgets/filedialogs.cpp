/*
 * Routes each question for a file, files or folder to the handler set for it, or to the matching
 * static QFileDialog call when that handler is empty. Each handler lives in a function-local
 * static, so a later set replaces it for every caller until another set.
 */
#include "platform/widgets/filedialogs.h"

#include <QFileDialog>

#include <utility>

namespace platform {

namespace {

FileHandler& fileHandler()
{
    static FileHandler handler;
    return handler;
}

FilesHandler& filesHandler()
{
    static FilesHandler handler;
    return handler;
}

} // namespace

void setFileHandler(FileHandler handler)
{
    fileHandler() = std::move(handler);
}

QString askFile(QWidget* parent, const FileRequest& request)
{
    // A non-empty handler answers alone: no dialog is shown and `parent` is not used.
    if (const FileHandler& handler = fileHandler())
        return handler(request);
    if (request.mode == FileRequest::Mode::Save)
        return QFileDialog::getSaveFileName(parent, request.caption, request.path, request.filter);
    if (request.mode == FileRequest::Mode::Folder)
        return QFileDialog::getExistingDirectory(parent, request.caption, request.path);
    // Open, and OpenMany too, reach the single-file open dialog.
    return QFileDialog::getOpenFileName(parent, request.caption, request.path, request.filter);
}

void setFilesHandler(FilesHandler handler)
{
    filesHandler() = std::move(handler);
}

QStringList askFiles(QWidget* parent, const FileRequest& request)
{
    if (const FilesHandler& handler = filesHandler())
        return handler(request);
    // The request's mode is not read here: without a handler every call opens the several-file
    // dialog.
    return QFileDialog::getOpenFileNames(parent, request.caption, request.path, request.filter);
}

} // namespace platform
