// Qt's own texts in the interface's language: the open and save dialogs and an edit box's context
// menu, loaded at start as the program loads them. CTest runs this under LANG=zh_CN.UTF-8 and
// under LANG=C.UTF-8, where Qt has no translation and Chinese is the fallback. The program's own
// boxes keep the texts the design gives them, English ones included.
#include "fixture.h"

#include "platform/widgets/dialogs.h"
#include "platform/widgets/qttranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

QStringList dialogTexts(QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(nullptr, u"导入文件"_s);
    // The widget dialog is what a desktop without a platform dialog shows.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    QStringList texts;
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        texts.append(dialog.findChild<QLabel*>(QString::fromLatin1(name))->text());
    for (const QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        texts.append(button->text());
    return texts;
}

// What the next real message box shows, read once it is open; it is then closed with its last button.
struct BoxReader {
    QString title;
    QStringList buttons;

    BoxReader()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            for (const QAbstractButton* button : box->buttons())
                buttons.append(button->text());
            box->buttons().last()->click();
        });
    }
};

} // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        fixture::initApplication();
        QCOMPARE(platform::installQtTranslation(*qApp), u"zh_CN"_s);
    }

    void fileDialogsSpeakChinese()
    {
        QCOMPARE(dialogTexts(QFileDialog::AcceptOpen),
                 (QStringList{u"查找范围："_s, u"文件名称(&N)："_s, u"文件类型："_s, u"打开(&O)"_s, u"取消"_s}));
        QCOMPARE(dialogTexts(QFileDialog::AcceptSave),
                 (QStringList{u"查找范围："_s, u"文件名称(&N)："_s, u"文件类型："_s, u"保存(&S)"_s, u"取消"_s}));
    }

    void editMenuSpeaksChinese()
    {
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(action->text().section(u'\t', 0, 0));
        }
        QCOMPARE(texts, (QStringList{u"撤消(&U)"_s, u"重做(&R)"_s, u"剪切(&T)"_s, u"复制(&C)"_s, u"粘贴(&P)"_s, u"删除"_s,
                                     u"全选"_s}));
    }

    void programBoxesKeepTheirTexts()
    {
        platform::setBoxHandler({});
        {
            BoxReader reader;
            QVERIFY(!platform::confirm(u"您真的要退出吗"_s));
            QCOMPARE(reader.title, u"Confirm"_s);
            QCOMPARE(reader.buttons, (QStringList{u"&Yes"_s, u"&No"_s}));
        }
        {
            BoxReader reader;
            platform::showMessage(u"请选择时间段"_s);
            QCOMPARE(reader.title, u"Kestrilan"_s);
            QCOMPARE(reader.buttons, QStringList{u"OK"_s});
        }
    }
};

QTEST_MAIN(TestQtTranslation)
#include "test_qttranslation.moc"
