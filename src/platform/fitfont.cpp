/*
 * Grows each text label under a widget to the height its polished font needs, and never shrinks
 * one; labels showing a pixmap are skipped.
 */
#include "fitfont.h"

#include <QLabel>

namespace platform {

void growLabelsToFont(QWidget* root)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (!label->pixmap().isNull())
            continue;
        // Polishing first applies any style font, so the measurement matches what will be drawn.
        label->ensurePolished();
        // A wrapping label needs its wrapped height at its present width, and any other label
        // needs one line.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                             : label->fontMetrics().height();
        if (label->height() < needed)
            label->resize(label->width(), needed);
    }
}

} // namespace platform
