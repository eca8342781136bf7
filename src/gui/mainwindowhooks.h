#pragma once

#include <QString>

#include <functional>

namespace platform {
class Dataset;
} // namespace platform

// What the tools-page groups and the other tools that write the ledger need of the main window,
// handed over by it: one shape for all of them, each using the parts it needs.
struct MainWindowHooks {
    // The full refresh of the grid and the totals after a write.
    std::function<void()> refresh;
    // Shows the outcome of an action (status panel 4).
    std::function<void(const QString&)> report;
    // Closes the editor and the delete confirmation, which act on a row of the ledger.
    std::function<void()> closeEditors {};
    // Adds a category to the family's list, asked for in the import's preview.
    std::function<void(const QString&)> addCategory {};
    // Shows one account's entries in the grid, as a search shows what it found.
    std::function<void(const QString&)> showAccount {};
    // The rows the grid shows now.
    const platform::Dataset* shownRows = nullptr;
};
