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
        {QStringLiteral("备注"), QStringLiteral("备注: 商品或备注里的词语 (如 钢琴课、猫粮) 说明了用途, 对应到这个类别")},
        {QStringLiteral("名称"), QStringLiteral("名称: 交易对方名称里的词语 (如 房东、宠物) 说明了用途, 对应到这个类别")},
        {QStringLiteral("相似记录"),
         QStringLiteral("相似记录: 账本里名称或备注有相同词语的记录, 或同一类商户 (如同是咖啡店、便利店), 多数记在这个类别")},
        {QStringLiteral("常见商户"),
         QStringLiteral("常见商户: 程序自带的常见商户 (如 滴滴出行、叮咚买菜), 对应到这个类别")},
        {QStringLiteral("账单分类"),
         QStringLiteral("账单分类: 账单自己的分类 (如 交通出行、宠物), 按意思对应到这个类别")},
        {QStringLiteral("交易类型"),
         QStringLiteral("交易类型: 只有交易的类型 (如 转账、微信红包) 可依据, 按意思对应到这个类别")},
        {QStringLiteral("待定"),
         QStringLiteral("待定: 没有可依据的记录或词语, 暂用了最常用的类别; 这些行排在最前, 请先核对")},
        {QStringLiteral("手动选择"), QStringLiteral("手动选择: 在预览中为这一行选择的类别")},
        {QStringLiteral("跟随"),
         QStringLiteral("跟随: 同一交易对方或备注有相同词语的行在预览中改了类别, 这一行随之改了")},
    };
    return meanings.value(basis);
}

// The 依据 as shown: the source, then in a few words why ("备注: 钢琴课 → 孩子").
QString basisText(const importrows::Row& row)
{
    return row.categoryReason.isEmpty() ? row.categoryBasis : row.categoryBasis + QStringLiteral(": ") + row.categoryReason;
}

bool isDefaultRow(const importrows::Row& row)
{
    return row.skipReason.isEmpty() && row.categoryBasis == u"待定";
}

// The rows of the files, one line each; only the category can be changed. Rows marked "待定"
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
        // A proposal (a family-internal transfer, a move between accounts, a possible duplicate) is
        // imported only when ticked.
        if (index.isValid() && m_columns[std::size_t(index.column())] == Column::Verdict && rowAt(index).isProposal()
            && rowAt(index).skipReason.isEmpty())
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    // Tells the window that the rows to import changed (a tick).
    std::function<void()> countsChanged;
    // Tells the window that the family chose a category and how many other rows followed it.
    std::function<void(const QString& category, int followed)> categoryChosen;

    // Shows the rows anew after their members or proposals changed.
    void rowsChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const importrows::Row& row = rowAt(index);
        const Column column = m_columns[std::size_t(index.column())];
        const bool categoryColumn = column == Column::Category || column == Column::Basis;
        if (role == Qt::CheckStateRole && column == Column::Verdict && row.isProposal() && row.skipReason.isEmpty())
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
        case Column::Basis: return basisText(row);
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
        const int followed = billcategories::choose(m_rows, m_order[std::size_t(index.row())], category);
        // Every row of the counterparty or the word may have changed, wherever it stands.
        const int first = columnOf(Column::Category);
        const int basis = columnOf(Column::Basis);
        emit dataChanged(this->index(0, first), this->index(rowCount() - 1, std::max(first, basis)));
        if (categoryChosen)
            categoryChosen(category, followed);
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
    // A platform's export or a bank's statement says what it is and which days it covers.
    QString what;
    for (const QString& part : {holder.kind, holder.period}) {
        if (!part.isEmpty())
            what += QStringLiteral(", ") + part;
    }
    return QStringLiteral("账单户名: ") + whose + what;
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
    // The proposals' verdicts beside their tick boxes, each text once.
    std::vector<importrows::Row> proposals;
    QSet<QString> proposalTexts;
    for (const importrows::Row& row : rows) {
        reasons.insert(row.skipReason);
        if (row.isProposal() && row.skipReason.isEmpty() && !proposalTexts.contains(ledgertransfer::verdictText(row))) {
            proposalTexts.insert(ledgertransfer::verdictText(row));
            proposals.push_back(row);
        }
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
    for (importrows::Row shown : proposals) {
        // The longer of its two verdicts beside its tick box.
        constexpr int kTickBox = 24;
        shown.internalTicked = false;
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
            addCategory ? QStringLiteral("双击一行的项目类别, 可从类别列表中改选或新建类别; 同一交易对方或相同词语的各行随之改, 自己改过的行不变")
                        : QStringLiteral("双击一行的项目类别, 可从类别列表中改选; 同一交易对方或相同词语的各行随之改, 自己改过的行不变"));
    }
    ui->TableRows->verticalHeader()->setDefaultSectionSize(20);
    fitColumns(ui->TableRows, source.rows);

    // Rows marked "待定" lead the table: the note counts them, since nothing else was known of
    // them; after a choice it also says how many rows followed.
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("LabelDefaultRows"));
    note->setWordWrap(true);
    ui->LayoutPreview->insertWidget(ui->LayoutPreview->indexOf(ui->TableRows) + 1, note);
    m_pendingNote = note;
    showPending({});
    model->categoryChosen = [this](const QString& category, int followed) {
        showPending(QStringLiteral("已改为 ") + category + QStringLiteral(", 另有 ") + QString::number(followed)
                    + QStringLiteral(" 行随之改了 (同一交易对方或相同词语)。"));
    };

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
            m_holderChoosers.push_back(chooser);
        } else {
            chooser->addItem(holder.member);
            chooser->setEnabled(false);
            m_holderChoosers.push_back(nullptr);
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
    // Every bill of this holder that was asked about follows the answer, as its names did.
    for (std::size_t i = 0; i < m_source.holders.size(); ++i) {
        importrows::BillHolder& other = m_source.holders[i];
        if (m_holderChoosers[i] && other.name == holder.name && other.account == holder.account)
            other.member = member;
    }
    m_family.members = members::list(*m_ledger->database());
    refile();
    showHolderAnswers();
}

void ImportPreview::showHolderAnswers()
{
    for (std::size_t i = 0; i < m_holderChoosers.size(); ++i) {
        QComboBox* chooser = m_holderChoosers[i];
        if (!chooser)
            continue;
        const QString& member = m_source.holders[i].member;
        // An answered question offers the family to correct the answer; one still open asks.
        const QSignalBlocker quiet(chooser);
        chooser->clear();
        if (member.isEmpty())
            chooser->addItem(kChooseMember);
        for (const members::Member& each : m_family.members)
            chooser->addItem(each.name);
        chooser->addItem(kNewMember);
        chooser->setCurrentIndex(member.isEmpty() ? 0 : std::max(0, chooser->findText(members::shownName(member))));
    }
}

void ImportPreview::showPending(const QString& followed)
{
    const auto pending = std::count_if(m_source.rows.begin(), m_source.rows.end(), isDefaultRow);
    QStringList parts;
    if (pending > 0)
        parts.append(QStringLiteral("待定 ") + QString::number(pending)
                     + QStringLiteral(" 条: 没有依据, 暂按默认类别归类, 已排在最前并标出, 请先核对它们的项目类别。"));
    if (!followed.isEmpty())
        parts.append(followed);
    m_pendingNote->setText(parts.join(u' '));
    m_pendingNote->setVisible(!parts.isEmpty());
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
