/*
 * Grows each text label under `root` to the size its current font needs, never shrinking either
 * side.
 */
#include "platform/widgets/fitfont.h"

#include <QLabel>

namespace platform {

void growLabelsToFont(QWidget* root)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // Labels showing a picture, and labels without text, keep their size.
        if (!label->pixmap().isNull() || label->text().isEmpty())
            continue;
        // Polishing first applies the style's font, so the metrics measure the glyphs that will be
        // drawn.
        label->ensurePolished();
        const QFontMetrics metrics = label->fontMetrics();
        // Frame and margin lie on both sides of the text, hence the factor two.
        const int margins = 2 * (label->frameWidth() + label->margin());
        int width = label->width();
        int height = label->height();
        // A wrapped label keeps its width, and heightForWidth gives the height its text needs at
        // that width.
        if (label->wordWrap()) {
            height = qMax(height, label->heightForWidth(width));
        } else {
            width = qMax(width, metrics.horizontalAdvance(label->text()) + margins);
            height = qMax(height, metrics.height() + margins);
        }
        label->resize(width, height);
    }
}

} // namespace platform
