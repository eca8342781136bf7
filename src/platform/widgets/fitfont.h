#pragma once

class QWidget;

namespace platform {

// Labels laid out for a 12-pixel bitmap font can be too small for the installed font's glyphs:
// each label under `root` keeps its place and grows, downward and to the right, by the least that
// shows its text whole (a word-wrapped label only downward), as self-sizing labels do.
void growLabelsToFont(QWidget* root);

} // namespace platform
