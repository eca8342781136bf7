#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include "platform/core/utf8list.h"

namespace platform {

// A list box of plain texts, set or cleared at once (the totals' working lists).
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr) : QListView(parent) { setModel(&m_model); }

    int count() const { return m_model.items().size(); }
    QStringList items() const
    {
        QStringList texts;
        const Utf8List& list = m_model.items();
        texts.reserve(list.size());
        for (int i = 0; i < list.size(); ++i)
            texts.append(list.text(i));
        return texts;
    }
    const Utf8List& utf8Items() const { return m_model.items(); }
    void setItems(const QStringList& items)
    {
        Utf8List list;
        for (const QString& item : items)
            list.append(item.toStdString());
        m_model.setItems(std::move(list));
    }
    void setItems(Utf8List items) { m_model.setItems(std::move(items)); }
    void clear() { m_model.setItems({}); }

    // A list box that is not shown places none of its items: the hidden total lists hold hundreds
    // of thousands of them. It places them when it is shown.
    void doItemsLayout() override
    {
        if (isVisible())
            QListView::doItemsLayout();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QListView::showEvent(event);
        scheduleDelayedItemsLayout();
    }

private:
    class Model : public QAbstractListModel {
    public:
        const Utf8List& items() const { return m_items; }
        void setItems(Utf8List items)
        {
            beginResetModel();
            m_items = std::move(items);
            endResetModel();
        }
        int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_items.size(); }
        QVariant data(const QModelIndex& index, int role) const override
        {
            if (!index.isValid() || index.row() >= m_items.size()
                || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
                return {};
            return m_items.text(index.row());
        }

    private:
        Utf8List m_items;
    };

    Model m_model;
};

} // namespace platform
