// The tab "手机记账" as a user works it, and the phone page in a real headless Chromium at a phone's
// width, driven through chromium-driver (WebDriver is HTTP and JSON, spoken here with Qt's network
// classes): pairing with the QR code's link, an entry saved on the phone arriving in the grid, the
// totals and panel 4, and two entries saved while the computer is away arriving once each.
#include "fixture.h"

#include "Unit1.h"
#include "ui_Unit1.h"

#include "phone/phoneserver.h"
#include "phone/phonesettings.h"
#include "gui/tools/phonegroup.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A port nobody listens on now.
quint16 freePort()
{
    // Listening on port 0 makes the system pick an unused port. The probe closes when it leaves
    // scope, so the returned number is unbound and free for the caller to use.
    QTcpServer probe;
    fixture::require(probe.listen(QHostAddress::LocalHost, 0), QStringLiteral("no free port"));
    return probe.serverPort();
}

// Collects the display text of every row of one column in the main window's grid, in row order.
// The Chromium test uses column 1 to find the name of the entry saved on the phone.
QStringList gridColumn(int column)
{
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Where a screenshot for the user's guide goes, when asked for by KESTRILAN_SHOTS.
void keepShot(const QString& name, const QByteArray& png)
{
    // An unset or empty KESTRILAN_SHOTS means no screenshot is wanted, and the image is dropped. A
    // file that cannot be opened, or is written short, throws through require.
    const QString folder = qEnvironmentVariable("KESTRILAN_SHOTS");
    if (folder.isEmpty())
        return;
    QFile file(QDir(folder).filePath(name));
    fixture::require(file.open(QIODevice::WriteOnly) && file.write(png) == png.size(), QStringLiteral("cannot write ") + name);
}

// One Chromium, headless at a phone's size, through chromedriver.
class Browser {
public:
    // Starts chromedriver on a port of its own and waits until it reports ready. It then opens one
    // WebDriver session whose id every later command is sent under. The constructor throws if the
    // driver does not start, never gets ready within 10 s, or returns no session id.
    Browser(const QString& driver, const QString& chromium)
    {
        m_port = freePort();
        m_driver.setProgram(driver);
        m_driver.setArguments({QStringLiteral("--port=") + QString::number(m_port)});
        m_driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_driver.setStandardOutputFile(QProcess::nullDevice());
        m_driver.start();
        fixture::require(m_driver.waitForStarted(), QStringLiteral("chromedriver did not start"));
        // There is no session yet, so this uses call rather than command. /status is asked every
        // 100 ms until its value.ready is true.
        waitUntil([this] { return call("GET", QStringLiteral("/status")).value("value").toObject().value("ready").toBool(); },
                  10000, QStringLiteral("chromedriver never became ready"));
        // Chromium runs headless with its profile in a temporary folder, so its localStorage
        // (where the page keeps its token) starts empty and is removed with the Browser. Mobile
        // emulation gives a 360 by 760 viewport at pixel ratio 1.
        const QJsonObject options{
            {"binary", chromium},
            {"args", QJsonArray{"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                "--lang=zh-CN", "--user-data-dir=" + m_profile.path()}},
            {"mobileEmulation", QJsonObject{{"deviceMetrics", QJsonObject{{"width", 360}, {"height", 760}, {"pixelRatio", 1}}}}}};
        const QJsonObject session = call("POST", QStringLiteral("/session"),
                                         {{"capabilities", QJsonObject{{"alwaysMatch", QJsonObject{{"goog:chromeOptions", options}}}}}});
        m_session = session.value("value").toObject().value("sessionId").toString();
        fixture::require(!m_session.isEmpty(), QStringLiteral("no WebDriver session: ") + QString::fromUtf8(QJsonDocument(session).toJson()));
    }
    // Deleting the session first lets chromedriver close Chromium itself. The driver is then asked
    // to stop, and killed if it has not finished within 5 s.
    ~Browser()
    {
        if (!m_session.isEmpty())
            call("DELETE", QStringLiteral("/session/") + m_session);
        m_driver.terminate();
        if (!m_driver.waitForFinished(5000))
            m_driver.kill();
    }

    void open(const QString& url) { command("POST", QStringLiteral("/url"), {{"url", url}}); }
    QJsonValue run(const QString& script)
    {
        // The WebDriver execute endpoint runs the script as a function body, so each script must
        // use return to hand back its value. That value arrives under "value".
        return command("POST", QStringLiteral("/execute/sync"), {{"script", script}, {"args", QJsonArray()}}).value("value");
    }
    QString element(const QString& css)
    {
        const QJsonObject found = command("POST", QStringLiteral("/element"), {{"using", "css selector"}, {"value", css}});
        // This key is the element reference name fixed by the W3C WebDriver standard. Its value is
        // the id that later /element/<id>/ commands take.
        const QString id = found.value("value").toObject().value("element-6066-11e4-a52e-4f735466cecf").toString();
        fixture::require(!id.isEmpty(), QStringLiteral("no element ") + css + u' ' + QString::fromUtf8(QJsonDocument(found).toJson()));
        return id;
    }
    void type(const QString& css, const QString& text)
    {
        const QString id = element(css);
        // Clearing first makes the typed text replace what the field held. Without it, the second
        // and third entries would have their names and amounts appended to the earlier ones.
        command("POST", QStringLiteral("/element/") + id + QStringLiteral("/clear"), QJsonObject());
        command("POST", QStringLiteral("/element/") + id + QStringLiteral("/value"), {{"text", text}});
    }
    void click(const QString& css) { command("POST", QStringLiteral("/element/") + element(css) + QStringLiteral("/click"), QJsonObject()); }
    QString text(const QString& css)
    {
        return command("GET", QStringLiteral("/element/") + element(css) + QStringLiteral("/text")).value("value").toString();
    }
    QByteArray screenshot()
    {
        // WebDriver returns the viewport screenshot as base64-encoded PNG. Decoding it gives bytes
        // that keepShot can write as they are.
        return QByteArray::fromBase64(command("GET", QStringLiteral("/screenshot")).value("value").toString().toLatin1());
    }

    // Polls `done` while the event loop runs (the phone server answers on it).
    static void waitUntil(const std::function<bool()>& done, int milliseconds, const QString& what)
    {
        // done is checked before any wait, so a condition that already holds returns at once.
        // QTest::qWait keeps the event loop running, which lets the phone server in this same
        // process answer the browser between polls. The check repeats every 100 ms, and the method
        // throws once more than the given milliseconds have passed.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds)
                throw fixture::SetupFailed(what);
            QTest::qWait(100);
        }
    }

private:
    QJsonObject command(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        // Every command goes under this session's path. A WebDriver failure comes back as a value
        // object holding "error"; it becomes an exception naming the path, with the message cut to
        // its first 300 characters.
        const QJsonObject answer = call(method, QStringLiteral("/session/") + m_session + path, body);
        const QJsonValue value = answer.value("value");
        if (value.isObject() && value.toObject().contains("error"))
            throw fixture::SetupFailed(QStringLiteral("WebDriver ") + path + QStringLiteral(": ")
                                       + value.toObject().value("message").toString().left(300));
        return answer;
    }
    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        // Requests go to chromedriver on the loopback address. GET and DELETE carry no body. Every
        // other method sends the object as compact JSON, so an empty object is sent as "{}", the
        // body WebDriver expects for click and clear.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QByteArray data = method == "GET" || method == "DELETE" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, data);
        // A local event loop blocks here until the reply finishes or 30 s pass. After a timeout or
        // an answer that is not JSON, fromJson yields a null document and the result is an empty
        // object, which callers read as missing values.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // The reply is deleted from the event loop rather than at once.
        reply->deleteLater();
        return answer;
    }

    QProcess m_driver;
    QTemporaryDir m_profile;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
    QString m_session;
};

QCheckBox* phoneSwitch(QWidget* tab)
{
    return fixture::child<QCheckBox>(tab, QStringLiteral("CheckPhoneEnabled"));
}

void clickSwitch(QWidget* tab)
{
    QCheckBox* box = phoneSwitch(tab);
    // The click lands 8 pixels in from the checkbox's left edge at half its height, not at the
    // widget's centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Sets the port, then turns the switch on, as a user does.
void serveOn(QWidget* tab, quint16 port)
{
    // Return commits the typed port before the switch is clicked, so the server starts on the new
    // port.
    QLineEdit* edit = fixture::child<QLineEdit>(tab, QStringLiteral("EditPhonePort"));
    fixture::retype(edit, QString::number(port));
    QTest::keyClick(edit, Qt::Key_Return);
    clickSwitch(tab);
}

} // namespace

// Each test builds its own fixture::Program, so the ledger, settings and message boxes one test
// leaves do not carry into the next.
class TestPhoneWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }

    void theTabServesPairsAndForgets()
    {
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("手机记账"));
        auto* group = qobject_cast<PhoneGroup*>(tab);
        QVERIFY(group);
        // Off by default, on 8421, nothing served and no code shown.
        QVERIFY(!phoneSwitch(tab)->isChecked());
        QCOMPARE(fixture::child<QLineEdit>(tab, QStringLiteral("EditPhonePort"))->text(), QStringLiteral("8421"));
        QVERIFY(!group->server().isServing());
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneLink"))->text().isEmpty());

        // A port outside the range is refused with the reason and the saved one comes back.
        QLineEdit* port = fixture::child<QLineEdit>(tab, QStringLiteral("EditPhonePort"));
        // 80 is below 1024, so it is refused. Exactly one message box gives the allowed range, and
        // the field goes back to the saved 8421. The boxes are cleared so that later counts start
        // from zero.
        fixture::retype(port, QStringLiteral("80"));
        QTest::keyClick(port, Qt::Key_Return);
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY(program.boxes.texts().front().contains(QStringLiteral("端口须为 1024 到 65535 之间的整数")));
        QCOMPARE(port->text(), QStringLiteral("8421"));
        program.boxes.clear();

        const quint16 chosen = freePort();
        serveOn(tab, chosen);
        // If any message box appeared, its texts are printed as the failure message.
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        QVERIFY(group->server().isServing());
        QCOMPARE(group->server().servingPort(), chosen);
        // The settings read back from beside the ledger show that enabling the switch and the
        // chosen port were saved, not only applied.
        const phone::PhoneSettings saved = phone::readPhoneSettings(program.folder.ledgerPath());
        QVERIFY(saved.enabled);
        QCOMPARE(saved.port, chosen);
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("手机记账已开启"));

        // The link shown is the page's address with the current one-time code, and so is the QR code.
        const QString link = fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneLink"))->text();
        // The one-time code rides in the URL fragment, which a browser keeps on the page and does
        // not send to the server with the page request. The Chromium test later checks that the
        // page removes it.
        QCOMPARE(link, group->pageAddress() + QStringLiteral("#code=") + group->server().pairingCode());
        QVERIFY(link.contains(QStringLiteral(":") + QString::number(chosen) + u'/'));
        QLabel* qr = fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneQr"));
        QVERIFY(!qr->pixmap().isNull());
        QVERIFY(qr->pixmap().width() >= 100 && qr->pixmap().width() <= qr->width());
        const QString state = fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneState"))->text();
        // Either text is accepted because whether a home-network address is found depends on the
        // machine the test runs on.
        QVERIFY2(state.startsWith(QStringLiteral("手机记账已开启")) || state.startsWith(QStringLiteral("没有找到家庭网络地址")), qPrintable(state));

        // A pairing uses the code up: the tab lists the phone and shows a new code.
        PhoneServer::Call pairing{"POST", QStringLiteral("/api/pair"), {},
                                  QJsonDocument(QJsonObject{{"code", group->server().pairingCode()}, {"name", QStringLiteral("奶奶的手机")}}).toJson(),
                                  QHostAddress::LocalHost, -1};
        // The pairing is handed to the server's answer method directly, with no socket. Status 200
        // means the code was accepted, which uses it up, so the shown link must change.
        QCOMPARE(group->server().answer(pairing).status, 200);
        auto* phones = fixture::child<QTableWidget>(tab, QStringLiteral("TablePhones"));
        QCOMPARE(phones->rowCount(), 1);
        QCOMPARE(phones->item(0, 0)->text(), QStringLiteral("奶奶的手机"));
        QCOMPARE(phones->item(0, 1)->text(), QStringLiteral("(未指定)"));
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneLink"))->text() != link);

        // 取消配对 forgets it, in the file too.
        fixture::click(tab, QStringLiteral("ButtonPhoneUnpair"));
        // The boxes were cleared after the port check, so this single box comes from pressing 取消配对
        // with no phone selected.
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY(program.boxes.texts().front().contains(QStringLiteral("请先选中要取消配对的手机")));
        phones->selectRow(0);
        fixture::click(tab, QStringLiteral("ButtonPhoneUnpair"));
        QCOMPARE(phones->rowCount(), 0);
        QVERIFY(phone::readPairedPhones(program.folder.ledgerPath()).empty());
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已取消配对: 奶奶的手机"));

        // The lambda grabs the whole main window into PNG bytes in memory. It runs even without
        // KESTRILAN_SHOTS, because the argument is built before keepShot checks the variable.
        keepShot(QStringLiteral("phone-tab.png"), [] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            Form1->grab().save(&buffer, "PNG");
            return png;
        }());

        // Off again: nothing answers on the port, and the switch stays off after a restart.
        clickSwitch(tab);
        QVERIFY(!group->server().isServing());
        QVERIFY(!phone::readPhoneSettings(program.folder.ledgerPath()).enabled);
    }

    void aPortInUseLeavesTheSwitchOff()
    {
        // This server holds a port for the whole test, on every interface. The phone server's
        // start on that port must fail, show one box naming the port, leave the switch unchecked
        // and keep the saved setting disabled.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("手机记账"));
        serveOn(tab, taken.serverPort());
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY(program.boxes.texts().front().contains(QString::number(taken.serverPort())));
        QVERIFY(!phoneSwitch(tab)->isChecked());
        QVERIFY(!phone::readPhoneSettings(program.folder.ledgerPath()).enabled);
    }

    void aPhoneInChromium()
    {
        // Both programs are looked up on PATH. The test is skipped, not failed, when either is
        // missing.
        const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (driver.isEmpty() || chromium.isEmpty())
            QSKIP("chromium and chromium-driver are not installed (scripts/setup.sh installs them)");

        fixture::Program program;
        // The row count and panel 2's total are taken before any phone entry, so the later checks
        // measure only what the phone added.
        const int rowsBefore = Form1->ui->DBGrid1->model()->rowCount();
        const QString expenseBefore = fixture::panelTexts().at(2);
        QWidget* tab = fixture::showToolsTab(QStringLiteral("手机记账"));
        serveOn(tab, freePort());
        const QString link = fixture::child<QLabel>(tab, QStringLiteral("LabelPhoneLink"))->text();
        QVERIFY(link.contains(QStringLiteral("#code=")));

        Browser browser(driver, chromium);
        // Opening the link with its #code= fragment lets the page fill #pair-code itself. The wait
        // ends once that field holds 8 characters.
        browser.open(link);
        // The code comes from the QR code's link; the phone gives its name and pairs.
        Browser::waitUntil([&] { return browser.run("return document.getElementById('pair-code').value").toString().size() == 8; },
                           10000, QStringLiteral("the page never showed the pairing code"));
        browser.type(QStringLiteral("#pair-name"), QStringLiteral("妈妈的手机"));
        browser.click(QStringLiteral("#pair-button"));
        // The form counts as open only when the entry section is visible and the category list has
        // loaded at least one option.
        Browser::waitUntil([&] { return browser.run("return !document.getElementById('entry').hidden && "
                                                    "document.getElementById('category').options.length > 0").toBool(); },
                           10000, QStringLiteral("the entry form never opened"));
        QCOMPARE(fixture::child<QTableWidget>(tab, QStringLiteral("TablePhones"))->item(0, 0)->text(), QStringLiteral("妈妈的手机"));
        // After pairing, the page keeps a 64-character token in localStorage and has dropped the
        // code from location.hash.
        QVERIFY(browser.run("return localStorage.getItem('kestrilan.token')").toString().size() == 64);
        QVERIFY(!browser.run("return location.hash").toString().contains(QStringLiteral("code")));

        // An entry typed and saved on the phone: in the grid, the totals and panel 4 at once.
        browser.type(QStringLiteral("#name"), QStringLiteral("买菜"));
        browser.type(QStringLiteral("#amount"), QStringLiteral("35"));
        // The remark holds markup on purpose, to check that it is stored as typed and later shown
        // as text.
        browser.type(QStringLiteral("#remark"), QStringLiteral("<b>菜场</b>"));
        browser.click(QStringLiteral("#save"));
        Browser::waitUntil([&] { return browser.text(QStringLiteral("#status")) == QStringLiteral("已记入"); }, 10000,
                           QStringLiteral("the page never said 已记入"));
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("来自手机: 买菜 35 元"));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), rowsBefore + 1);
        QVERIFY(gridColumn(1).contains(QStringLiteral("买菜")));
        QVERIFY(fixture::panelTexts().at(2) != expenseBefore);
        // query returns one list of column texts per row. The single row shows the amount stored
        // as 35 and the remark with its angle brackets intact.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 金额, 项目备注 FROM data WHERE 项目名称 = '买菜'")),
                 (QList<QStringList>{{QStringLiteral("35"), QStringLiteral("<b>菜场</b>")}}));
        // The remark is shown as the text it is, not as markup.
        Browser::waitUntil([&] { return browser.run("return document.querySelectorAll('#recent li').length").toInt() == 1; }, 10000,
                           QStringLiteral("the latest entries never showed"));
        QVERIFY(browser.text(QStringLiteral("#recent li .meta")).contains(QStringLiteral("<b>菜场</b>")));
        QCOMPARE(browser.run("return document.querySelectorAll('#recent b').length").toInt(), 0);
        keepShot(QStringLiteral("phone-page.png"), browser.screenshot());

        // The computer goes away: two entries wait on the phone.
        clickSwitch(tab);
        QVERIFY(!qobject_cast<PhoneGroup*>(tab)->server().isServing());
        for (const QString& name : {QStringLiteral("打车"), QStringLiteral("牛奶")}) {
            browser.type(QStringLiteral("#name"), name);
            browser.type(QStringLiteral("#amount"), QStringLiteral("12.50"));
            browser.click(QStringLiteral("#save"));
        }
        Browser::waitUntil([&] { return browser.text(QStringLiteral("#waiting")) == QStringLiteral("有 2 条记录等待发送到电脑"); }, 10000,
                           QStringLiteral("the page never said two entries wait"));
        // No row for either waiting entry exists in the ledger yet.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM data WHERE 项目名称 IN ('打车', '牛奶')")).value(0).value(0),
                 QStringLiteral("0"));

        // Back again: both arrive, each once, and nothing waits any more.
        clickSwitch(tab);
        QVERIFY(qobject_cast<PhoneGroup*>(tab)->server().isServing());
        // The wait ends when #waiting is empty again. It is allowed 20 s, twice the other waits,
        // for the page to resend after the server comes back.
        Browser::waitUntil([&] { return browser.text(QStringLiteral("#waiting")).isEmpty(); }, 20000,
                           QStringLiteral("the waiting entries never arrived"));
        // Ordering by 编号 gives the order the rows were added. The amounts typed as 12.50 are
        // expected back as 13.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 项目名称, 金额 FROM data WHERE 项目名称 IN ('打车', '牛奶') ORDER BY 编号")),
                 (QList<QStringList>{{QStringLiteral("打车"), QStringLiteral("13")}, {QStringLiteral("牛奶"), QStringLiteral("13")}}));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), rowsBefore + 3);
        // Three phone_entry rows, against three new grid rows, show that each of the three entries
        // was recorded exactly once, the two resent ones included.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM phone_entry")).value(0).value(0), QStringLiteral("3"));
    }
};

// QTEST_MAIN builds the application object and runs the private slots in order. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPhoneWindow)
#include "test_phonewindow.moc"
