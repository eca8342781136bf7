#include "fixture.h"

#include "ledgerfile.h"
#include "ledgerschema.h"
#include "platform/programfolder.h"
#include "platform/sqlite.h"
#include "ui_Unit1.h"
#include "Unit1.h"
#include "importpreview.h"
#include "ui_importpreview.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>
#include <QTimer>

namespace fixture {

void initApplication()
{
    QApplication::setApplicationName(QStringLiteral("Kestrilan"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

ProgramFolder::ProgramFolder()
{
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    platform::setProgramFolder(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    platform::setProgramFolder({});
}

QString ProgramFolder::path(const QString& file) const
{
    return m_dir.path() + u'/' + file;
}

void ProgramFolder::createLedger(const QList<Entry>& entries) const
{
    QString error;
    if (!ledgerfile::createIfMissing(ledgerPath(), &error))
        QFAIL(qPrintable(error));
    for (const Entry& e : entries) {
        exec(ledgerschema::insertSql(ledgerschema::Table::Data, ledgerschema::entryColumns()),
             e.values());
    }
}

void ProgramFolder::exec(const QString& sql, const QStringList& params) const
{
    platform::Database db;
    db.openExisting(ledgerPath());
    db.exec(sql, params);
}

QList<QStringList> ProgramFolder::query(const QString& sql) const
{
    platform::Database db;
    db.openExisting(ledgerPath());
    platform::Statement statement(db, sql);
    QList<QStringList> rows;
    while (statement.step()) {
        QStringList row;
        for (int c = 0; c < statement.columnCount(); ++c) {
            const std::string_view text = statement.columnUtf8(c);
            row.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        rows.append(row);
    }
    return rows;
}

QList<QStringList> ProgramFolder::entries() const
{
    return query(QStringLiteral("SELECT 项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注 FROM data ORDER BY rowid"));
}

QByteArray ProgramFolder::readFile(const QString& file) const
{
    QFile f(path(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ProgramFolder::writeFile(const QString& file, const QByteArray& bytes) const
{
    QFile f(path(file));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

Boxes::Boxes()
{
    platform::setBoxHandler([this](const platform::BoxRequest& request) {
        m_shown.append(request);
        if (request.buttons == platform::BoxRequest::Buttons::Ok)
            return platform::BoxAnswer::Ok;
        if (m_answers.empty())
            return platform::BoxAnswer::No;
        const platform::BoxAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

Boxes::~Boxes()
{
    platform::setBoxHandler({});
}

QStringList Boxes::texts() const
{
    QStringList texts;
    for (const platform::BoxRequest& request : m_shown)
        texts.append(request.text);
    return texts;
}

void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, length);
        i += length;
        if (key == QStringLiteral("\n")) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &release);
    }
}

QList<Entry> householdEntries()
{
    return {
        {QStringLiteral("大米"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/1"), QStringLiteral("支出"), QStringLiteral("120"), QStringLiteral("十斤")},
        {QStringLiteral("工资"), QStringLiteral("工资收入"), QStringLiteral("2026/12/5"), QStringLiteral("收入"), QStringLiteral("8000"), QStringLiteral("")},
        {QStringLiteral("电费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/6"), QStringLiteral("支出"), QStringLiteral(" 215 "), QStringLiteral("十二月")},
        {QStringLiteral("水果"), QStringLiteral("家庭支出"), QStringLiteral("2026/11/28"), QStringLiteral("支出"), QStringLiteral("35"), QStringLiteral("")},
        {QStringLiteral("店铺流水"), QStringLiteral("店铺收入"), QStringLiteral("2026/11/30"), QStringLiteral("收入"), QStringLiteral("1500"), QStringLiteral("周末")},
        {QStringLiteral("旧账"), QStringLiteral("家庭支出"), QStringLiteral("2025/12/6"), QStringLiteral("支出一次"), QStringLiteral("abc"), QStringLiteral("不计入")},
        {QStringLiteral("红包"), QStringLiteral("其他"), QStringLiteral("2026/12/10"), QStringLiteral("收入一次"), QStringLiteral("500"), QStringLiteral("")},
        {QStringLiteral("话费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/12"), QStringLiteral("\t支出 "), QStringLiteral("50"), QStringLiteral("")},
        {QStringLiteral("退款"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/13"), QStringLiteral("支出"), QStringLiteral("-5"), QStringLiteral("退货")},
        {QStringLiteral("利息"), QStringLiteral("其他"), QStringLiteral("2026/12/15"), QStringLiteral("收入"), QStringLiteral("+7"), QStringLiteral("")},
        {QStringLiteral("待定"), QStringLiteral("其他"), QStringLiteral("2026/12/16"), QStringLiteral("支出"), QStringLiteral("   "), QStringLiteral("金额未填")},
        {QStringLiteral("备用"), QStringLiteral("其他"), QStringLiteral("2026/12/16"), QStringLiteral("[*]"), QStringLiteral("999"), QStringLiteral("")},
    };
}

Program::Program(const QList<Entry>& entries)
{
    folder.createLedger(entries);
    windows = std::make_unique<WindowSet>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

QStringList panelTexts()
{
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts.append(Form1->panelText(i));
    return texts;
}

QList<QStringList> rowsOf(const QList<Entry>& entries)
{
    QList<QStringList> rows;
    for (const Entry& e : entries)
        rows.append(e.values());
    return rows;
}

namespace {

QPoint gridRowCentre(int row)
{
    const platform::DbGrid* grid = Form1->ui->DBGrid1;
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

} // namespace

void clickGridRow(int row)
{
    QTest::mouseClick(Form1->ui->DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(row));
}

void doubleClickGridRow(int row)
{
    QTest::mouseDClick(Form1->ui->DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(row));
}

Files::Files(QString answer)
    : answer(std::move(answer))
{
    platform::setFileHandler([this](const platform::FileRequest& request) {
        requests.append(request);
        return this->answer;
    });
    platform::setFilesHandler([this](const platform::FileRequest& request) {
        requests.append(request);
        if (!answers.isEmpty())
            return answers;
        return this->answer.isEmpty() ? QStringList() : QStringList{this->answer};
    });
}

Files::~Files()
{
    platform::setFileHandler({});
    platform::setFilesHandler({});
}

PreviewWatch::PreviewWatch(std::function<void(ImportPreview&)> look)
{
    QTimer::singleShot(0, [this, look = std::move(look)] {
        auto* preview = qobject_cast<ImportPreview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        shown = true;
        look(*preview);
        // A failed check must not leave the test waiting on an open window.
        if (preview->isVisible())
            preview->reject();
    });
}

PreviewWatch::~PreviewWatch()
{
    QCoreApplication::processEvents();
}

QStringList previewColumn(const ImportPreview& preview, const QString& name)
{
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != name)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            cells.append(model->index(r, c).data().toString());
    }
    return cells;
}

void dateView(const QString& text)
{
    QLineEdit* edit = Form1->ui->EditDate;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
}

} // namespace fixture
