#pragma once

#include <QString>

#include <functional>

// What a tool that writes the ledger needs of the main window, handed over by it: the full
// refresh of the grid and the totals, and status panel 4 for the outcome of an action.
struct MainWindowHooks {
    std::function<void()> refresh;
    std::function<void(const QString&)> report;
};
