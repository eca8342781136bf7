#include "ui_UnitaddeditdelXMLB.h"
#include "UnitaddeditdelXMLB.h"

#include "gui/formwindow.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit_add_edit_del_info.h"

#include "import/categoryteaching.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/accessiblerole.h"
#include "platform/widgets/handler.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm4>())
{
    platform::setWindowRole(staticMetaObject, QAccessible::Window);
    ui->setupUi(this);
    // Beside 关闭, in the room the window leaves there.
    m_conceptButton = new QPushButton(QStringLiteral("这个类别是…"), this);
    m_conceptButton->setObjectName(QStringLiteral("ButtonCategoryConcept"));
    m_conceptButton->setGeometry(8, 192, 95, 25);
    m_conceptButton->setAccessibleDescription(
        QStringLiteral("说明选中的类别是哪一种开销, 导入账单时据此归类; 只对程序认不出的类别提供"));
    m_conceptButton->setEnabled(false);

    connectHandlers();
    // A small tool window above the record editor; it can only be closed, and closing hides it.
    setUpFormWindow(this, QSize(194, 222), Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::connectHandlers()
{
    using platform::bindHandler;
    bindHandler(ui->ButtonXMLBADD, &QPushButton::clicked, this, &TForm4::ButtonXMLBADDClick);
    bindHandler(ui->ButtonXMLBDEL, &QPushButton::clicked, this, &TForm4::ButtonXMLBDELClick);
    bindHandler(ui->Buttoncloseform, &QPushButton::clicked, this, &TForm4::ButtoncloseformClick);
    bindHandler(m_conceptButton, &QPushButton::clicked, this, &TForm4::chooseConcept);
    bindHandler(ui->ListBoxXMLB, &QListWidget::itemSelectionChanged, this, &TForm4::offerConcept);
}

QString TForm4::categoryFilePath()
{
    return platform::programFolder() + QStringLiteral("XMLB.txt");
}

void TForm4::LoadCategoryList()
{
    const platform::TextLines file = platform::readTextLines(categoryFilePath());
    ui->ListBoxXMLB->clear();
    ui->ListBoxXMLB->addItems(file.lines);
    m_listEncoding = file.encoding;
}

void TForm4::SaveCategoryList(QListWidget* list)
{
    QStringList lines;
    lines.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        lines.append(list->item(i)->text());
    // The defaults were never read from a file: they go out in the system code page.
    const platform::TextEncoding encoding
        = list == ui->ListBoxXMLB ? m_listEncoding : platform::TextEncoding::Ansi;
    platform::writeTextLines(categoryFilePath(), lines, encoding);
}

void TForm4::RefillCategoryBoxes()
{
    QComboBox* addBox = Form2->ui->ComboBoxxiangmuleibie;
    QComboBox* editBox = Form2->ui->DBComboBoxclass;
    addBox->clear();
    // The data-aware box puts its row's value back by itself after each change of its items.
    editBox->clear();

    for (int i = 0; i < ui->ListBoxXMLB->count(); ++i) {
        const QString category = ui->ListBoxXMLB->item(i)->text();
        addBox->addItem(category);
        editBox->addItem(category);
    }
    // Qt picks the first item of a list that was empty; the add tab's category stays unchosen.
    addBox->setCurrentIndex(-1);
    addBox->clearEditText();
}

void TForm4::FormCreate()
{
    // Only a file counts: a folder of that name is left to fail the write below.
    if (!QFileInfo(categoryFilePath()).isFile())
        SaveCategoryList(ui->ListBoxxnlbbak);
    LoadCategoryList();
    RefillCategoryBoxes();
}

void TForm4::ButtonXMLBADDClick()
{
    // Taken exactly as typed: blanks, an empty text and a repeat are all categories.
    ui->ListBoxXMLB->addItem(ui->EditXMLB->text());
    SaveCategoryList(ui->ListBoxXMLB);
    ui->EditXMLB->clear();
    RefillCategoryBoxes();
}

void TForm4::appendCategory(const QString& category)
{
    QListWidget* list = ui->ListBoxXMLB;
    list->addItem(category);
    try {
        SaveCategoryList(list);
    } catch (...) {
        // The import asked for nothing half-done: the list keeps matching the file.
        delete list->takeItem(list->count() - 1);
        throw;
    }
    RefillCategoryBoxes();
}

void TForm4::reloadCategories()
{
    LoadCategoryList();
    RefillCategoryBoxes();
}

void TForm4::ButtonXMLBDELClick()
{
    QListWidget* list = ui->ListBoxXMLB;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty()) {
        const std::unique_ptr<QListWidgetItem> removed(list->takeItem(list->row(selected.first())));
        // Qt would move the selection to a neighbour; the next "-" must not remove it unasked.
        list->setCurrentRow(-1);
    }
    // Saved even when nothing was removed: a deleted file comes back with the whole list.
    SaveCategoryList(list);
    RefillCategoryBoxes();
}

void TForm4::offerConcept()
{
    const QList<QListWidgetItem*> selected = ui->ListBoxXMLB->selectedItems();
    bool untied = false;
    if (!selected.isEmpty() && !selected.first()->text().trimmed().isEmpty()) {
        const QString category = selected.first()->text();
        categoryteaching::Teaching teaching;
        try {
            teaching = categoryteaching::read(platform::programFolder());
        } catch (const platform::Error&) {
            // A family file that cannot be read is reported by the import that needs it; the
            // shipped concepts still tell whether the name is known.
        }
        untied = !teaching.chosen.contains(category)
                 && categoryproposer::conceptsByName(teaching.knowledge(), {category}).front() < 0;
    }
    m_conceptButton->setEnabled(untied);
}

void TForm4::chooseConcept()
{
    const QList<QListWidgetItem*> selected = ui->ListBoxXMLB->selectedItems();
    if (selected.isEmpty())
        return;
    const QString category = selected.first()->text();
    const QString folder = platform::programFolder();
    const categoryteaching::Teaching teaching = categoryteaching::read(folder);
    QStringList concepts;
    for (const auto& purpose : teaching.knowledge().purposes)
        concepts.append(purpose.name);
    bool accepted = false;
    const QString concept = QInputDialog::getItem(this, QStringLiteral("这个类别是…"),
                                                  QStringLiteral("\"") + category + QStringLiteral("\" 这个类别是:"),
                                                  concepts, 0, false, &accepted);
    if (!accepted || concept.isEmpty())
        return;
    categoryteaching::choose(folder, category, concept);
    // Asked once: the category is tied now.
    offerConcept();
}

void TForm4::ButtoncloseformClick()
{
    close();
}
