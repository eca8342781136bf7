#include "gui/importpreview.h"
#include "ui_importpreview.h"

#include "gui/formwindow.h"
#include "import/billcategories.h"
#include "import/memberfiling.h"
#include "ledger/members.h"

#include "ledger/ledgerservice.h"

#include "platform/core/errors.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

const QString kNewCategory = QStringLiteral("新建类别…");

// What each basis of a proposed category means, for the tooltip of its cells.
QString basisMeaning(const QString& basis)
{
    static const QHash<QString, QString> meanings{
        {QStringLiteral("以往记录"), QStringLiteral("以往记录: 账本里这个交易对方以往的记录多数记在这个类别")},
        {QStringLiteral("相似记录"),
         QStringLiteral("相似记录: 账本里名称或商品相近的记录, 或同一类商户 (如同是咖啡店、便利店), 多数记在这个类别")},
        {QStringLiteral("账单分类"),
         QStringLiteral("账单分类: 账单自己的分类或交易类型 (如 交通出行、微信红包), 按意思对应到这个类别")},
        {QStringLiteral("常见商户"),
         QStringLiteral("常见商户: 程序自带的常见商户和商品词 (如 滴滴出行、电费), 对应到这个类别")},
        {QStringLiteral("默认"),
         QStringLiteral("默认: 没有可依据的记录或词语, 用了最常用的类别; 这些行排在最前, 请先核对")},
        {QStringLiteral("手动选择"), QStringLiteral("手动选择: 在预览中为这个交易对方选择的类别")},
    };
    return meanings.value(basis);
}

bool isDefaultRow(const importrows::Row& row)
{
    return row.skipReason.isEmpty() && row.categoryBasis == u"默认";
}

// The rows of the files, one line each; only the category can be changed. Rows filed by "默认"
// come first, so that the family checks them first; the rest keep the files' order.
class PreviewModel : public QAbstractTableModel {
public:
    enum class Column { Verdict, Name, Category, Basis, Date, Kind, Amount, SourceAmount, Member, Remark };

    PreviewModel(std::vector<importrows::Row>& rows, bool withSourceAmount, bool withBasis, bool withMember,
                 bool categoriesEditable, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
        , m_categoriesEditable(categoriesEditable)
    {
        // The order is fixed as the window opens: a row chosen anew stays where the user found it.
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (isDefaultRow(m_rows[i]))
                m_order.push_back(i);
        }
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (!isDefaultRow(m_rows[i]))
                m_order.push_back(i);
        }
        for (int c = int(Column::Verdict); c <= int(Column::Remark); ++c) {
            if ((Column(c) != Column::SourceAmount || withSourceAmount) && (Column(c) != Column::Basis || withBasis)
                && (Column(c) != Column::Member || withMember))
                m_columns.push_back(Column(c));
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    int columnOf(Column column) const
    {
        const auto at = std::find(m_columns.begin(), m_columns.end(), column);
        return at == m_columns.end() ? -1 : int(at - m_columns.begin());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (m_categoriesEditable && index.isValid() && m_columns[std::size_t(index.column())] == Column::Category
            && rowAt(index).skipReason.isEmpty())
            flags |= Qt::ItemIsEditable;
        // A family-internal transfer is imported only when ticked.
        if (index.isValid() && m_columns[std::size_t(index.column())] == Column::Verdict && rowAt(index).internalTransfer)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    // Tells the window that the rows to import changed (a tick).
    std::function<void()> countsChanged;

    // Shows the rows anew after their members or proposals changed.
    void rowsChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const importrows::Row& row = rowAt(index);
        const Column column = m_columns[std::size_t(index.column())];
        const bool categoryColumn = column == Column::Category || column == Column::Basis;
        if (role == Qt::CheckStateRole && column == Column::Verdict && row.internalTransfer)
            return row.internalTicked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole && column == Column::Verdict && !row.skipReason.isEmpty())
            return QBrush(QColor(0xB0, 0x20, 0x20));
        // A skipped row is filed nowhere: it shows no category.
        if (categoryColumn && !row.skipReason.isEmpty())
            return {};
        if (role == Qt::BackgroundRole && categoryColumn && isDefaultRow(row))
            return QBrush(QColor(0xFF, 0xEC, 0xB3));
        if (role == Qt::ToolTipRole && categoryColumn && !row.categoryBasis.isEmpty())
            return basisMeaning(row.categoryBasis);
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
        case Column::Member: return members::shownName(row.member);
        case Column::Remark: return row.remark;
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable)) {
            m_rows[m_order[std::size_t(index.row())]].internalTicked = value.toInt() == Qt::Checked;
            emit dataChanged(index, index);
            if (countsChanged)
                countsChanged();
            return true;
        }
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const QString category = value.toString();
        if (category == rowAt(index).category)
            return false;
        billcategories::choose(m_rows, m_order[std::size_t(index.row())], category);
        // Every row of the counterparty may have changed, wherever it stands.
        const int first = columnOf(Column::Category);
        const int basis = columnOf(Column::Basis);
        emit dataChanged(this->index(0, first), this->index(rowCount() - 1, std::max(first, basis)));
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        static const char16_t* const names[] = {u"结果", u"项目名称", u"项目类别", u"依据", u"时间日期",
                                                u"支出或收入", u"金额", u"原金额", u"成员", u"项目备注"};
        return QString::fromUtf16(names[int(m_columns[std::size_t(section)])]);
    }

private:
    const importrows::Row& rowAt(const QModelIndex& index) const { return m_rows[m_order[std::size_t(index.row())]]; }

    std::vector<importrows::Row>& m_rows;
    // The file row shown on each line.
    std::vector<std::size_t> m_order;
    std::vector<Column> m_columns;
    bool m_categoriesEditable;
};

// The family's category list as the editor of a row's 项目类别: a choice takes effect at once.
// Where the family may add a category, the last item "新建类别…" asks for its name.
class CategoryDelegate : public QStyledItemDelegate {
public:
    using NewCategory = std::function<void(const QPersistentModelIndex&)>;

    CategoryDelegate(QStringList categories, NewCategory newCategory, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_categories(std::move(categories))
        , m_newCategory(std::move(newCategory))
    {
    }

    bool offers(const QString& category) const { return m_categories.contains(category); }
    void addCategory(const QString& category) { m_categories.append(category); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ComboBoxCategory"));
        box->setAccessibleName(QStringLiteral("项目类别"));
        box->addItems(m_categories);
        if (m_newCategory)
            box->addItem(kNewCategory);
        // The list opens as wide as its longest name, wider than the cell when need be.
        constexpr int kListMargins = 24;
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + kListMargins);
        const QPersistentModelIndex cell(index);
        connect(box, &QComboBox::activated, this, [this, box, cell](int item) {
            auto* self = const_cast<CategoryDelegate*>(this);
            if (m_newCategory && item == box->count() - 1) {
                emit self->closeEditor(box, QAbstractItemDelegate::RevertModelCache);
                // Asked once the editor is gone, so that the name window is the only one open.
                QTimer::singleShot(0, self, [self, cell] { self->m_newCategory(cell); });
                return;
            }
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* box = static_cast<QComboBox*>(editor);
        if (box->currentIndex() >= 0 && (!m_newCategory || box->currentIndex() < box->count() - 1))
            model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    QStringList m_categories;
    NewCategory m_newCategory;
};

bool anySourceAmount(const importrows::Source& source)
{
    return std::any_of(source.rows.begin(), source.rows.end(),
                       [](const importrows::Row& row) { return !row.sourceAmount.isEmpty(); });
}

QString holderLine(const importrows::BillHolder& holder, bool named)
{
    QString whose = holder.name.isEmpty() ? holder.account
                    : holder.account.isEmpty() ? holder.name
                                               : holder.name + QStringLiteral(" (") + holder.account + u')';
    if (named)
        whose = holder.file + QStringLiteral(": ") + whose;
    return QStringLiteral("账单户名: ") + whose;
}

const QString kChooseMember = QStringLiteral("请选择…");
const QString kNewMember = QStringLiteral("新成员…");

bool anyMember(const importrows::Source& source)
{
    return !source.holders.empty() || std::any_of(source.rows.begin(), source.rows.end(),
                                                  [](const importrows::Row& row) { return !row.member.isEmpty(); });
}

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
    header->setResizeContentsPrecision(kSampledRows);
    table->resizeColumnsToContents();

    QSet<QString> reasons;
    bool internal = false;
    for (const importrows::Row& row : rows) {
        reasons.insert(row.skipReason);
        internal = internal || row.internalTransfer;
    }
    // The text's advance leaves no room for the cell's margins and focus frame.
    constexpr int kCellMargins = 24;
    int verdictWidth = header->sectionSize(0);
    for (const QString& reason : reasons) {
        importrows::Row shown;
        shown.skipReason = reason;
        const int advance = table->fontMetrics().horizontalAdvance(ledgertransfer::verdictText(shown));
        verdictWidth = std::max(verdictWidth, advance + kCellMargins);
    }
    if (internal) {
        // The longer of its two verdicts beside its tick box.
        constexpr int kTickBox = 24;
        importrows::Row shown;
        shown.internalTransfer = true;
        const int advance = table->fontMetrics().horizontalAdvance(ledgertransfer::verdictText(shown));
        verdictWidth = std::max(verdictWidth, advance + kCellMargins + kTickBox);
    }
    header->resizeSection(0, verdictWidth);
    // The last column, the remark, has no column after it to keep in view.
    for (int c = 1; c < header->count() - 1; ++c)
        header->resizeSection(c, std::min(header->sectionSize(c), kWidestColumn));
    header->setStretchLastSection(true);
}

} // namespace

ImportPreview::ImportPreview(importrows::Source& source, QWidget* parent, const QStringList& categories,
                             std::function<void(const QString&)> addCategory)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ImportPreview>())
    , m_source(source)
{
    ui->setupUi(this);
    if (!source.title.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + source.title);
    // Whose each bill is, as the bill names its holder: one line a file, named when several are.
    QStringList holders;
    for (const importrows::BillHolder& holder : source.holders)
        holders.append(holderLine(holder, source.holders.size() > 1));
    ui->LabelHolders->setText(holders.join(u'\n'));
    ui->LabelHolders->setVisible(!holders.isEmpty());
    // The bill's own counts and sums sit just above ours, so that the user can compare them.
    ui->LabelSummary->setText(QStringLiteral("账单自述: ") + source.ownSummary.join(QStringLiteral(", ")));
    ui->LabelSummary->setVisible(!source.ownSummary.isEmpty());

    const QStringList offered = billcategories::listed(categories);
    auto* model = new PreviewModel(source.rows, !source.title.isEmpty() || anySourceAmount(source), anyBasis(source),
                                   anyMember(source), !offered.isEmpty(), this);
    m_model = model;
    model->countsChanged = [this] { showCounts(); };
    ui->TableRows->setModel(model);
    showCounts();
    if (!offered.isEmpty()) {
        CategoryDelegate::NewCategory newCategory;
        if (addCategory) {
            newCategory = [this, model, addCategory](const QPersistentModelIndex& cell) {
                platform::runGuarded([&] {
                    auto* chooser = static_cast<CategoryDelegate*>(m_categoryDelegate);
                    if (!cell.isValid())
                        return;
                    bool accepted = false;
                    const QString name = QInputDialog::getText(this, QStringLiteral("新建类别"), QStringLiteral("类别名称:"),
                                                               QLineEdit::Normal, {}, &accepted)
                                             .trimmed();
                    if (!accepted || name.isEmpty())
                        return;
                    // Written to the family's list first: a row is never filed under a category
                    // the list does not hold.
                    if (!chooser->offers(name)) {
                        addCategory(name);
                        chooser->addCategory(name);
                    }
                    model->setData(cell, name, Qt::EditRole);
                });
            };
        }
        auto* delegate = new CategoryDelegate(offered, newCategory, this);
        m_categoryDelegate = delegate;
        ui->TableRows->setItemDelegateForColumn(model->columnOf(PreviewModel::Column::Category), delegate);
        ui->TableRows->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                       | QAbstractItemView::EditKeyPressed);
        ui->TableRows->setAccessibleDescription(
            addCategory ? QStringLiteral("双击一行的项目类别, 可从类别列表中改选或新建类别; 同一交易对方的各行一起改")
                        : QStringLiteral("双击一行的项目类别, 可从类别列表中改选; 同一交易对方的各行一起改"));
    }
    ui->TableRows->verticalHeader()->setDefaultSectionSize(20);
    fitColumns(ui->TableRows, source.rows);

    // Rows filed by "默认" lead the table: the note says so, since nothing else was known of them.
    const auto defaults = std::count_if(source.rows.begin(), source.rows.end(), isDefaultRow);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("LabelDefaultRows"));
    note->setText(QStringLiteral("有 ") + QString::number(defaults)
                  + QStringLiteral(" 行没有依据, 按默认类别归类, 已排在最前并标出, 请先核对它们的项目类别。"));
    note->setVisible(defaults > 0);
    ui->LayoutPreview->insertWidget(ui->LayoutPreview->indexOf(ui->TableRows) + 1, note);

    setUpFormWindow(this, QSize(900, 480), Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    platform::standAboveTheProgram(*this);

    connect(ui->ButtonImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->ButtonCancel->setDefault(true);
}

ImportPreview::~ImportPreview() = default;

void ImportPreview::offerMembers(LedgerService& ledger, memberfiling::Family family)
{
    m_ledger = &ledger;
    m_family = std::move(family);
    refile();
    // The rows now have their members and their proposals: the columns fit them again.
    fitColumns(ui->TableRows, m_source.rows);
    if (m_source.holders.empty())
        return;
    // Each bill's line with its member beside it, in place of the plain lines. A holder already
    // known is filed without a question (its member is changed in the tab 家庭成员).
    ui->LabelHolders->hide();
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("HolderMembers"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const bool several = m_source.holders.size() > 1;
    QStringList names;
    for (const members::Member& member : m_family.members)
        names.append(member.name);
    for (int i = 0; i < int(m_source.holders.size()); ++i) {
        const importrows::BillHolder& holder = m_source.holders[std::size_t(i)];
        auto* line = new QLabel(holderLine(holder, several), box);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* chooser = new QComboBox(box);
        chooser->setObjectName(QStringLiteral("ComboBoxHolderMember") + QString::number(i));
        chooser->setMinimumWidth(120);
        auto* label = new QLabel(QStringLiteral("成员"), box);
        label->setBuddy(chooser);
        chooser->setAccessibleName(QStringLiteral("成员"));
        chooser->setAccessibleDescription(holderLine(holder, several));
        if (holder.member.isEmpty()) {
            // Asked once: the answer is remembered for the next bill of this holder.
            chooser->addItem(kChooseMember);
            chooser->addItems(names);
            chooser->addItem(kNewMember);
            connect(chooser, &QComboBox::activated, this,
                    [this, i, chooser] { platform::runGuarded([&] { holderChosen(i, chooser); }); });
        } else {
            chooser->addItem(holder.member);
            chooser->setEnabled(false);
        }
        grid->addWidget(line, i, 0);
        grid->addWidget(label, i, 1);
        grid->addWidget(chooser, i, 2);
    }
    grid->setColumnStretch(0, 1);
    ui->LayoutPreview->insertWidget(ui->LayoutPreview->indexOf(ui->LabelHolders) + 1, box);
}

void ImportPreview::holderChosen(int index, QComboBox* chooser)
{
    importrows::BillHolder& holder = m_source.holders[std::size_t(index)];
    QString member = chooser->currentText();
    if (member == kChooseMember)
        return;
    if (member == kNewMember) {
        bool accepted = false;
        member = QInputDialog::getText(this, QStringLiteral("新成员"), QStringLiteral("成员名称:"), QLineEdit::Normal, {},
                                       &accepted)
                     .trimmed();
        if (!accepted || member.isEmpty()) {
            const QSignalBlocker quiet(chooser);
            chooser->setCurrentIndex(std::max(0, chooser->findText(holder.member.isEmpty() ? kChooseMember : holder.member)));
            return;
        }
    }
    const auto showAnswer = [&] {
        const QSignalBlocker quiet(chooser);
        chooser->setCurrentIndex(std::max(0, chooser->findText(members::shownName(holder.member))));
    };
    try {
        // Remembered at once; a second answer moves the names to the member chosen then.
        members::assignHolderNames(*m_ledger, member, {holder.name, holder.account});
    } catch (const platform::Error&) {
        showAnswer();
        throw;
    }
    holder.member = member;
    m_family.members = members::list(*m_ledger->database());
    // The question is answered: the chooser now offers the family to correct the answer.
    const QSignalBlocker quiet(chooser);
    chooser->clear();
    for (const members::Member& each : m_family.members)
        chooser->addItem(each.name);
    chooser->addItem(kNewMember);
    showAnswer();
    refile();
}

void ImportPreview::showCounts()
{
    const ledgertransfer::Counts counts = ledgertransfer::countsOf(m_source.rows);
    ui->LabelCounts->setText(ledgertransfer::countsText(m_source, counts));
    ui->ButtonImport->setEnabled(counts.toImport > 0);
}

void ImportPreview::refile()
{
    memberfiling::fileUnderHolders(m_source, m_family.members);
    memberfiling::proposeInternalTransfers(m_source.rows, m_family);
    static_cast<PreviewModel*>(m_model)->rowsChanged();
    showCounts();
}
