#pragma once

#include <QListView>
#include <QStringListModel>

namespace platform {

// A list box of plain texts held in one string list, so tens of thousands of items are set or
// cleared at once (the totals' working lists).
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr) : QListView(parent) { setModel(&m_model); }

    int count() const { return m_model.rowCount(); }
    QStringList items() const { return m_model.stringList(); }
    void setItems(const QStringList& items) { m_model.setStringList(items); }
    void clear() { m_model.setStringList({}); }

private:
    QStringListModel m_model;
};

} // namespace platform
