#pragma once

#include <QColor>

namespace budget {

// The warning colour of what is over its budget, wherever a budget is shown.
inline QColor overColour()
{
    return QColor(0xc6, 0x28, 0x28);
}

} // namespace budget
