// Where the program keeps its files: beside a portable executable, or in the user's own folder
// for an installed copy, made from the installed template on the first start; and the about
// page's line that names that folder.
#include "fixture.h"

#include "ledger/ledgerfile.h"
#include "ui_Unit1.h"
#include "Unit1.h"
#include "windowset.h"

#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An install tree: <root>/usr/bin for the executable, <root>/usr/share/kestrilan for the
// template, and <root>/home/.local/share/kestrilan as the user's folder.
struct InstallTree {
    QTemporaryDir root;
    QString bin = root.path() + QStringLiteral("/usr/bin");
    QString share = root.path() + QStringLiteral("/usr/share/kestrilan");
    QString user = root.path() + QStringLiteral("/home/.local/share/kestrilan");

    InstallTree()
    {
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkpath(bin));
    }

    // An empty ledger made by the build step, installed as the template.
    QByteArray installTemplate() const
    {
        if (!QDir().mkpath(share))
            return {};
        if (!ledgerfile::createIfMissing(share + QStringLiteral("/data.mdb")))
            return {};
        return readAll(share + QStringLiteral("/data.mdb"));
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Everything in the user's folder, to see that nothing half-written is left there.
    QStringList userFiles() const
    {
        return QDir(user).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// Points programFolder() at a folder for one test and back at the running executable's after it.
struct FolderSeam {
    explicit FolderSeam(const QString& folder) { platform::setProgramFolder(folder); }
    ~FolderSeam() { platform::setProgramFolder({}); }
};

QLabel* dataFolderLabel()
{
    return Form1->ui->GroupBox2->findChild<QLabel*>(QStringLiteral("LabelDataFolder"));
}

} // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void chosenFolder_data()
    {
        QTest::addColumn<bool>("ownLedger");
        QTest::addColumn<bool>("template_");
        QTest::addColumn<bool>("chosesUserFolder");
        QTest::newRow("portable: a ledger beside the executable wins over the template") << true << true << false;
        QTest::newRow("portable: a ledger beside the executable") << true << false << false;
        QTest::newRow("installed: the template beside ../share") << false << true << true;
        QTest::newRow("neither: the executable's folder, without a ledger") << false << false << false;
    }
    void chosenFolder()
    {
        QFETCH(bool, ownLedger);
        QFETCH(bool, template_);
        QFETCH(bool, chosesUserFolder);
        const InstallTree tree;
        const QByteArray own("own ledger");
        if (ownLedger)
            InstallTree::write(tree.bin + QStringLiteral("/data.mdb"), own);
        const QByteArray empty = template_ ? tree.installTemplate() : QByteArray();
        if (template_)
            QVERIFY(!empty.isEmpty());

        const QString chosen = platform::locateProgramFolder(tree.bin, tree.user);

        QCOMPARE(chosen, chosesUserFolder ? tree.user : tree.bin);
        if (chosesUserFolder) {
            // Made private, with a copy of the template as the user's ledger and nothing else.
            const QFile::Permissions mode = QFileInfo(tree.user).permissions();
            QVERIFY(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(!mode.testAnyFlags(QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                       | QFile::WriteOther | QFile::ExeOther));
            QCOMPARE(tree.userFiles(), QStringList{QStringLiteral("data.mdb")});
            QCOMPARE(InstallTree::readAll(tree.user + QStringLiteral("/data.mdb")), empty);
        } else {
            QVERIFY(!QFileInfo::exists(tree.user));
        }
        if (ownLedger)
            QCOMPARE(InstallTree::readAll(tree.bin + QStringLiteral("/data.mdb")), own);
    }

    void existingUserLedgerIsLeftAlone()
    {
        const InstallTree tree;
        QVERIFY(!tree.installTemplate().isEmpty());
        QVERIFY(QDir().mkpath(tree.user));
        QVERIFY(QFile::setPermissions(tree.user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup));
        const QByteArray mine("the household's own ledger");
        InstallTree::write(tree.user + QStringLiteral("/data.mdb"), mine);

        QCOMPARE(platform::locateProgramFolder(tree.bin, tree.user), tree.user);
        // A second start changes nothing either.
        QCOMPARE(platform::locateProgramFolder(tree.bin, tree.user), tree.user);

        QCOMPARE(InstallTree::readAll(tree.user + QStringLiteral("/data.mdb")), mine);
        QCOMPARE(tree.userFiles(), QStringList{QStringLiteral("data.mdb")});
        // A folder the user already had keeps the permissions the user gave it.
        QVERIFY(QFileInfo(tree.user).permissions().testFlag(QFile::ReadGroup));
    }

    void firstStartOpensTheNewLedger()
    {
        const InstallTree tree;
        QVERIFY(!tree.installTemplate().isEmpty());
        const FolderSeam seam(platform::locateProgramFolder(tree.bin, tree.user));
        fixture::Boxes boxes;
        const WindowSet windows;

        QVERIFY(!windows.terminateRequested());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 0 个记录"));
        const QLabel* line = dataFolderLabel();
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("数据文件夹: ") + tree.user);
    }

    // The template cannot become the user's ledger: the start fails as without a ledger, and no
    // data.mdb, whole or partial, is left for a later start to trust.
    void failedCopy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("user folder cannot be made") << QStringLiteral("blocked");
        QTest::newRow("template is an empty file") << QStringLiteral("empty");
    }
    void failedCopy()
    {
        QFETCH(QString, failure);
        InstallTree tree;
        if (failure == QStringLiteral("blocked")) {
            QVERIFY(!tree.installTemplate().isEmpty());
            // A file where the parent folder should be: no one, root included, can make it.
            const QString parent = QFileInfo(tree.user).absolutePath();
            QVERIFY(QDir().mkpath(QFileInfo(parent).absolutePath()));
            InstallTree::write(parent, "not a folder");
        } else {
            QVERIFY(QDir().mkpath(tree.share));
            InstallTree::write(tree.share + QStringLiteral("/data.mdb"), QByteArray());
        }

        const QString chosen = platform::locateProgramFolder(tree.bin, tree.user);
        QCOMPARE(chosen, tree.user);
        QVERIFY(!QFileInfo::exists(tree.user + QStringLiteral("/data.mdb")));
        QCOMPARE(tree.userFiles(), QStringList());

        const FolderSeam seam(chosen);
        fixture::Boxes boxes;
        const WindowSet windows;
        QVERIFY(windows.terminateRequested());
        // Where the folder cannot exist, the category window's first save fails after it too.
        QVERIFY(!boxes.texts().isEmpty());
        QCOMPARE(boxes.texts().constFirst(), QStringLiteral("不能连接到数据库!"));
    }

    void aboutPageNamesTheFolder()
    {
        const fixture::Program program;
        const QLabel* line = dataFolderLabel();
        QVERIFY(line);
        const QString expected = QStringLiteral("数据文件夹: ") + QDir::cleanPath(program.folder.path());
        QCOMPARE(line->text(), expected);
        // Under the e-mail line, in its column, and whole.
        QCOMPARE(line->x(), Form1->ui->Label4->x());
        QVERIFY(line->y() >= Form1->ui->Label4->geometry().bottom());
        QVERIFY(line->geometry().right() < Form1->ui->GroupBox2->width());
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QVERIFY(line->height() >= line->fontMetrics().height());
        // Read by a screen reader as the folder itself.
        QVERIFY(line->accessibleName().isEmpty());
    }

    void aboutPageShortensALongFolderInTheMiddle()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        const QString deep = folder.path(QString(60, u'长') + QStringLiteral("/末尾"));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(QFile::copy(folder.ledgerPath(), deep + QStringLiteral("/data.mdb")));
        const FolderSeam seam(deep);
        fixture::Boxes boxes;
        const WindowSet windows;

        const QLabel* line = dataFolderLabel();
        QVERIFY(line);
        const QString whole = QStringLiteral("数据文件夹: ") + QDir::cleanPath(deep);
        QVERIFY(line->text() != whole);
        QVERIFY(line->text().startsWith(QStringLiteral("数据文件夹: ")));
        QVERIFY(line->text().endsWith(QStringLiteral("末尾")));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QCOMPARE(line->toolTip(), whole);
        QCOMPARE(line->accessibleName(), whole);
    }
};

QTEST_MAIN(TestProgramFolder)
#include "test_programfolder.moc"
