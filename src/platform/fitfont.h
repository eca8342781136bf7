#pragma once

class QWidget;

namespace platform {

// Labels laid out for a 12-pixel bitmap font can be too short for the installed font's glyphs:
// each label under `root` grows downward by the least that shows its text whole, keeping its place.
void growLabelsToFont(QWidget* root);

} // namespace platform
