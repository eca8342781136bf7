/*
 * Shows a source's import rows in a modal dialog before anything is imported, with the bill's
 * holders, its own summary and the computed counts above the table. PreviewModel reads and writes
 * `source.rows` in place through a reference, so the source must outlive the dialog. When
 * categories are offered, CategoryDelegate puts a combo box on the category cell, and the model
 * hands the choice to billcategories::choose, which may change other rows too. Import is enabled
 * only when the counts show at least one row to import; Accept and Reject close the dialog.
 */
#include "importpreview.h"
#include "ui_importpreview.h"

#include "billcategories.h"
#include "formwindow.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace {

// The rows of the files, one line each; only the category can be changed.
class PreviewModel : public QAbstractTableModel {
public:
    // The enumerators' order is the display order and also indexes the header names; m_columns
    // keeps a subset of them in this order.
    enum class Column { Verdict, Name, Category, Basis, Date, Kind, Amount, SourceAmount, Remark };

    // The rows are held by reference, so an edited category lands in the caller's rows.
    PreviewModel(std::vector<importrows::Row>& rows, bool withSourceAmount, bool withBasis, bool categoriesEditable,
                 QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
        , m_categoriesEditable(categoriesEditable)
    {
        for (int c = int(Column::Verdict); c <= int(Column::Remark); ++c) {
            // SourceAmount is kept only with withSourceAmount, and Basis only with withBasis. With
            // both off there are 7 columns and Date sits at index 3, so code must map through
            // m_columns rather than use the enum value as a column.
            if ((Column(c) != Column::SourceAmount || withSourceAmount) && (Column(c) != Column::Basis || withBasis))
                m_columns.push_back(Column(c));
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    // Gives -1 for a column that is not shown, such as Basis when no row has a basis.
    int columnOf(Column column) const
    {
        const auto at = std::find(m_columns.begin(), m_columns.end(), column);
        return at == m_columns.end() ? -1 : int(at - m_columns.begin());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // Only the category cell becomes editable, and only when a category list was offered.
        if (m_categoriesEditable && index.isValid() && m_columns[std::size_t(index.column())] == Column::Category)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const importrows::Row& row = m_rows[std::size_t(index.row())];
        const Column column = m_columns[std::size_t(index.column())];
        // A skipped row (non-empty skipReason) gets its verdict drawn in red.
        if (role == Qt::ForegroundRole && column == Column::Verdict && !row.skipReason.isEmpty())
            return QBrush(QColor(0xB0, 0x20, 0x20));
        // Display, tooltip and edit roles share one text, so a clipped cell's tooltip shows it
        // whole.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole)
            return {};
        switch (column) {
        case Column::Verdict: return ledgertransfer::verdictText(row);
        case Column::Name: return row.itemName;
        case Column::Category: return row.category;
        case Column::Basis: return row.categoryBasis;
        case Column::Date: return row.dateText;
        case Column::Kind: return row.kind;
        case Column::Amount: return row.amount;
        case Column::SourceAmount: return row.sourceAmount;
        case Column::Remark: return row.remark;
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Refuses other roles and cells that are not editable; choosing the category a row already
        // has changes nothing and emits nothing.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const QString category = value.toString();
        if (category == m_rows[std::size_t(index.row())].category)
            return false;
        billcategories::choose(m_rows, std::size_t(index.row()), category);
        // Every row of the counterparty may have changed, wherever it stands.
        const int first = columnOf(Column::Category);
        const int basis = columnOf(Column::Basis);
        // Basis follows Category in the enum, so the range covers both: with every column shown it
        // runs from column 2 to 3. When Basis is hidden, basis is -1 and the max leaves only the
        // category column.
        emit dataChanged(this->index(0, first), this->index(rowCount() - 1, std::max(first, basis)));
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Rows are numbered from 1.
        if (orientation == Qt::Vertical)
            return section + 1;
        static const char16_t* const names[] = {u"结果", u"项目名称", u"项目类别", u"依据", u"时间日期",
                                                u"支出或收入", u"金额", u"原金额", u"项目备注"};
        // The section is mapped through m_columns first, so hidden columns never shift the names.
        return QString::fromUtf16(names[int(m_columns[std::size_t(section)])]);
    }

private:
    std::vector<importrows::Row>& m_rows;
    std::vector<Column> m_columns;
    bool m_categoriesEditable;
};

// The family's category list as the editor of a row's 项目类别: a choice takes effect at once.
class CategoryDelegate : public QStyledItemDelegate {
public:
    CategoryDelegate(QStringList categories, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_categories(std::move(categories))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ComboBoxCategory"));
        box->setAccessibleName(QStringLiteral("项目类别"));
        box->addItems(m_categories);
        // activated fires only on a user's pick, not on setEditorData's setCurrentIndex, so a pick
        // commits and closes at once. The const_cast is needed because createEditor is const while
        // the signals are not.
        connect(box, &QComboBox::activated, this, [this, box] {
            auto* self = const_cast<CategoryDelegate*>(this);
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // A category that is not in the list gives index -1, which leaves the box without a
        // selection.
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* box = static_cast<QComboBox*>(editor);
        // With no selection nothing is written, so an unlisted category survives until the user
        // picks one.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    QStringList m_categories;
};

// Decides whether the SourceAmount column is shown.
bool anySourceAmount(const importrows::Source& source)
{
    return std::any_of(source.rows.begin(), source.rows.end(),
                       [](const importrows::Row& row) { return !row.sourceAmount.isEmpty(); });
}

// Decides whether the Basis column is shown.
bool anyBasis(const importrows::Source& source)
{
    return std::any_of(source.rows.begin(), source.rows.end(),
                       [](const importrows::Row& row) { return !row.categoryBasis.isEmpty(); });
}

// Widths that show the texts of the first rows whole (a bill's names with their date and time),
// each within a limit so that the columns after it stay in view. Only a sample of the rows is
// measured, as measuring a large file's every row would take seconds; the verdicts are few
// distinct texts, so the longest reason of any row is measured and shows whole.
void fitColumns(QTableView* table, const std::vector<importrows::Row>& rows)
{
    constexpr int kSampledRows = 200;
    constexpr int kWidestColumn = 320;
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Only the first 200 rows are measured when resizeColumnsToContents runs.
    header->setResizeContentsPrecision(kSampledRows);
    table->resizeColumnsToContents();

    // The empty reason of rows that are not skipped goes in too, so the verdict of an imported row
    // is measured as well.
    QSet<QString> reasons;
    for (const importrows::Row& row : rows)
        reasons.insert(row.skipReason);
    // The text's advance leaves no room for the cell's margins and focus frame.
    constexpr int kCellMargins = 24;
    // Section 0 is always the verdict, since Verdict comes first and is never dropped.
    int verdictWidth = header->sectionSize(0);
    for (const QString& reason : reasons) {
        importrows::Row shown;
        shown.skipReason = reason;
        const int advance = table->fontMetrics().horizontalAdvance(ledgertransfer::verdictText(shown));
        verdictWidth = std::max(verdictWidth, advance + kCellMargins);
    }
    header->resizeSection(0, verdictWidth);
    // The last column, the remark, has no column after it to keep in view.
    for (int c = 1; c < header->count() - 1; ++c)
        header->resizeSection(c, std::min(header->sectionSize(c), kWidestColumn));
    // The remark takes whatever width is left.
    header->setStretchLastSection(true);
}

} // namespace

ImportPreview::ImportPreview(importrows::Source& source, QWidget* parent, const QStringList& categories)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ImportPreview>())
{
    ui->setupUi(this);
    if (!source.title.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + source.title);
    // Whose each bill is, as the bill names its holder: one line a file, named when several are.
    QStringList holders;
    for (const importrows::BillHolder& holder : source.holders) {
        // Joins name and account: "A" and "B" give "A (B)"; when either one is empty the other
        // stands alone.
        QString whose = holder.name.isEmpty() ? holder.account
                        : holder.account.isEmpty() ? holder.name
                                                   : holder.name + QStringLiteral(" (") + holder.account + u')';
        // The file name is added only when there are several holders, to tell their lines apart.
        if (source.holders.size() > 1)
            whose = holder.file + QStringLiteral(": ") + whose;
        holders.append(QStringLiteral("账单户名: ") + whose);
    }
    ui->LabelHolders->setText(holders.join(u'\n'));
    ui->LabelHolders->setVisible(!holders.isEmpty());
    // The bill's own counts and sums sit just above ours, so that the user can compare them.
    ui->LabelSummary->setText(QStringLiteral("账单自述: ") + source.ownSummary.join(QStringLiteral(", ")));
    // The line is hidden when the bill states no summary of its own.
    ui->LabelSummary->setVisible(!source.ownSummary.isEmpty());

    const ledgertransfer::Counts counts = ledgertransfer::countsOf(source.rows);
    ui->LabelCounts->setText(ledgertransfer::countsText(source, counts));
    // With nothing to import, only Cancel can close the dialog.
    ui->ButtonImport->setEnabled(counts.toImport > 0);

    const QStringList offered = billcategories::listed(categories);
    // A titled source always shows the source amount column. Categories are editable only when the
    // offered list is non-empty; the dialog owns the model.
    auto* model = new PreviewModel(source.rows, !source.title.isEmpty() || anySourceAmount(source), anyBasis(source),
                                   !offered.isEmpty(), this);
    ui->TableRows->setModel(model);
    if (!offered.isEmpty()) {
        // The delegate covers only the category column; other cells keep the default editor and
        // are not editable.
        ui->TableRows->setItemDelegateForColumn(model->columnOf(PreviewModel::Column::Category),
                                                new CategoryDelegate(offered, this));
        ui->TableRows->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                       | QAbstractItemView::EditKeyPressed);
        ui->TableRows->setAccessibleDescription(
            QStringLiteral("双击一行的项目类别, 可从类别列表中改选; 同一交易对方的各行一起改"));
    }
    ui->TableRows->verticalHeader()->setDefaultSectionSize(20);
    fitColumns(ui->TableRows, source.rows);

    // Opens at 900 by 480, with only the system menu and close button as window hints.
    setUpFormWindow(this, QSize(900, 480), Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    connect(ui->ButtonImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel is the default button, so pressing Enter does not import.
    ui->ButtonCancel->setDefault(true);
}

// Defaulted here, where Ui::ImportPreview is a complete type, so that the unique_ptr can delete
// it.
ImportPreview::~ImportPreview() = default;
