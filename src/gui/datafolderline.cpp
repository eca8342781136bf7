#include "gui/datafolderline.h"

#include <QDir>
#include <QLabel>

namespace {

// The about page's lines stand this far apart.
constexpr int kLineSpacing = 32;
constexpr int kRightMargin = 8;

} // namespace

QString dataFolderText(const QString& folder)
{
    QString path = QDir::toNativeSeparators(folder);
    while (path.size() > 1 && path.endsWith(QDir::separator()))
        path.chop(1);
    return QStringLiteral("数据文件夹: ") + path;
}

QLabel* addDataFolderLine(QWidget* page, const QWidget* above, const QString& folder)
{
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("LabelDataFolder"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->ensurePolished();

    const QString text = dataFolderText(folder);
    const int left = above->x();
    const int width = page->width() - left - kRightMargin;
    const QFontMetrics metrics = label->fontMetrics();
    // A folder too long for the page is shortened in the middle on screen; the tool tip shows it
    // whole, and a screen reader reads it whole.
    if (metrics.horizontalAdvance(text) > width) {
        label->setText(metrics.elidedText(text, Qt::ElideMiddle, width));
        label->setToolTip(text);
        label->setAccessibleName(text);
    } else {
        label->setText(text);
    }
    label->setGeometry(left, above->y() + kLineSpacing, width, above->height());
    return label;
}
