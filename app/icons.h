// Icons drawn in code: the application icon (the same picture as
// resources/talvor.svg, which the desktop entry uses) and the toolbar's
// glyphs, so the program needs no image plugin.
#pragma once

#include <QIcon>

namespace talvor {

QIcon ApplicationIcon();

enum class ToolbarGlyph { Open, SaveAs, BatchWizard, Cut, Copy, Paste, Print, About };
QIcon ToolbarIcon(ToolbarGlyph glyph);

}  // namespace talvor
