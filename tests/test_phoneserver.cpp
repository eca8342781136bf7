// The phone page's server, spoken to through Qt's network classes on 127.0.0.1: pairing and the
// code's single use and expiry, tokens, the home network rule, the body limit and the rate limit,
// and entries checked as the editor checks them, resent without being stored twice.
#include "testcore.h"

#include "ledger/ledgerschema.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgerundo.h"
#include "phone/phoneaccess.h"
#include "phone/phoneamount.h"
#include "phone/phoneserver.h"
#include "phone/phonesettings.h"

#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

struct Answer {
    int status = 0;
    QJsonObject body;
    QByteArray raw;
    QByteArray contentType;
    // Looks names up in lowercase because send stores every header key lowercased, so
    // "Content-Type" and "content-type" find the same value; a header the reply lacks gives an
    // empty QByteArray.
    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    // Filled by send with lowercased keys; if a reply repeats a header name, the later pair
    // replaces the earlier one, since QHash::insert overwrites.
    QHash<QByteArray, QByteArray> headers;
};

// A ledger, its service and the phone server on an ephemeral port of 127.0.0.1, on a clock the
// test moves.
struct Served {
    // Declared first so the ledger exists before db and service use it; members are destroyed in
    // reverse order, so network and server go before service, db and folder.
    fixture::ProgramFolder folder;
    platform::Database db;
    LedgerService service;
    // The test's clock, which starts at 2026-12-18 09:30. Tests move it with addSecs and the
    // server reads it through the lambda set in the constructor, so pairing expiry, the rate
    // window and the one-day edit limit are driven without waiting. An entry sent without a date
    // takes this day, 2026-12-18.
    QDateTime now{QDate(2026, 12, 18), QTime(9, 30)};
    // Held by pointer so tokensAreChecked can replace it with a fresh server over the same ledger
    // and check that pairings outlive a restart.
    std::unique_ptr<PhoneServer> server;
    QNetworkAccessManager network;

    // The order matters: the ledger is created, opened and migrated before the service gets the
    // database, and the server is built on the service, given the clock, then started. If it is
    // not serving, require stops the test at once.
    explicit Served(const QList<Entry>& entries = {})
    {
        folder.createLedger(entries);
        db.openExisting(folder.ledgerPath());
        ledgerschema::migrate(db);
        service.setDatabase(&db);
        server = std::make_unique<PhoneServer>(service, folder.ledgerPath());
        // The lambda captures this, so a Served must stay where it was built; it reads now on
        // every call, so later changes to now take effect immediately.
        server->setClock([this] { return now; });
        // Port 0 lets the system pick a free port; send asks servingPort for it on every request.
        server->start(QHostAddress::LocalHost, 0);
        fixture::require(server->isServing(), QStringLiteral("server not serving"));
    }

    // Sends one request and blocks until it finishes, so tests read like plain calls. Any verb
    // goes through sendCustomRequest (GET, POST, PUT, DELETE), an empty token sends no
    // Authorization header, and an empty body sends no content type.
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body = {}, const QString& token = {})
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(server->servingPort()) + path));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A guard against a server that never answers: after 5 s the loop quits anyway and the
        // require below fails the test instead of hanging it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        fixture::require(reply->isFinished(), QStringLiteral("no answer to ") + path);
        Answer answer;
        // Stays 0 when the reply carries no HTTP status.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.raw = reply->readAll();
        // Non-JSON answers such as the HTML page or phone.js give a null document and so an empty
        // object; raw keeps their bytes for the tests that inspect them.
        answer.body = QJsonDocument::fromJson(answer.raw).object();
        for (const auto& header : reply->rawHeaderPairs())
            answer.headers.insert(header.first.toLower(), header.second);
        answer.contentType = answer.header("content-type");
        // The reply is freed the next time an event loop runs, after its data has been copied into
        // answer.
        reply->deleteLater();
        return answer;
    }
    Answer post(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }

    // Pairs with whatever code the server shows now. Tests that call it twice rely on
    // pairingCode() giving a usable code again after the previous one was spent, since a code
    // works once.
    QString pair(const QString& name = QStringLiteral("妈妈的手机"))
    {
        const Answer answer = post(QStringLiteral("/api/pair"), {{"code", server->pairingCode()}, {"name", name}});
        // A failed pairing ends the test with the server's raw answer in the message.
        fixture::require(answer.status == 200, QStringLiteral("pairing failed: ") + QString::fromUtf8(answer.raw));
        return answer.body.value("token").toString();
    }

    // Returns the first column of the first row as an int. This also suits single-value queries
    // such as SELECT 分; no rows gives 0.
    int count(const QString& sql) const { return folder.query(sql).value(0).value(0).toInt(); }
};

// A valid entry: category 餐饮, kind 支出, date 2026-12-17, no member, remark 菜场, amount "35" by
// default. Tests change one field to probe one rule.
QJsonObject entryBody(const QString& id, const QString& name, const QString& amount = QStringLiteral("35"))
{
    return {{"id", id}, {"name", name}, {"category", QStringLiteral("餐饮")}, {"amount", amount},
            {"date", QStringLiteral("2026-12-17")}, {"kind", QStringLiteral("支出")}, {"member", QString()},
            {"remark", QStringLiteral("菜场")}};
}

} // namespace

class TestPhoneServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }

    void homeAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("home");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback v6") << "::1" << true;
        QTest::newRow("10/8") << "10.20.30.40" << true;
        QTest::newRow("172.16/12 low") << "172.16.0.1" << true;
        QTest::newRow("172.16/12 high") << "172.31.255.254" << true;
        QTest::newRow("172.32 outside") << "172.32.0.1" << false;
        QTest::newRow("172.15 outside") << "172.15.255.255" << false;
        QTest::newRow("192.168/16") << "192.168.1.5" << true;
        QTest::newRow("192.169 outside") << "192.169.0.1" << false;
        QTest::newRow("link-local") << "169.254.3.4" << true;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("mapped home") << "::ffff:192.168.0.9" << true;
        QTest::newRow("mapped public") << "::ffff:8.8.4.4" << false;
        QTest::newRow("unique local") << "fd12:3456::1" << true;
        QTest::newRow("link-local v6") << "fe80::1" << true;
        QTest::newRow("global v6") << "2001:db8::1" << false;
    }
    void homeAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, home);
        QCOMPARE(phone::isHomeAddress(QHostAddress(address)), home);
    }

    void outsideAddressIsRefusedBeforeAnythingElse()
    {
        Served served;
        const QString token = served.pair();
        PhoneServer::Call call{"GET", QStringLiteral("/api/state"), "Bearer " + token.toLatin1(), {}, QHostAddress(QStringLiteral("203.0.113.9")), -1};
        const PhoneServer::Reply reply = served.server->answer(call);
        QCOMPARE(reply.status, 403);
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("error").toString(), QStringLiteral("只接受家庭网络中的手机"));
        call.peer = QHostAddress(QStringLiteral("192.168.1.20"));
        QCOMPARE(served.server->answer(call).status, 200);
    }

    // A fen of -1 means the text is refused, and yuan is then unused. The yuan column pins
    // rounding half up: 35.5 is 3550 fen and 36 yuan, 35.49 is 35, 0.50 is 1 and 0.49 is 0. The
    // largest amount, 999999999.99, is 99999999999 fen and 1000000000 yuan, while ten whole digits
    // ("1000000000") are refused.
    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("fen"); // -1: refused
        QTest::addColumn<qint64>("yuan");
        QTest::newRow("whole") << "35" << qint64(3500) << qint64(35);
        QTest::newRow("one decimal") << "35.5" << qint64(3550) << qint64(36);
        QTest::newRow("just under half") << "35.49" << qint64(3549) << qint64(35);
        QTest::newRow("half a yuan") << "0.50" << qint64(50) << qint64(1);
        QTest::newRow("under half") << "0.49" << qint64(49) << qint64(0);
        QTest::newRow("yuan sign, blanks") << " ¥12.05 " << qint64(1205) << qint64(12);
        QTest::newRow("largest") << "999999999.99" << qint64(99999999999) << qint64(1000000000);
        QTest::newRow("negative") << "-5" << qint64(-1) << qint64(0);
        QTest::newRow("three decimals") << "1.234" << qint64(-1) << qint64(0);
        QTest::newRow("point alone") << "12." << qint64(-1) << qint64(0);
        QTest::newRow("letters") << "十二" << qint64(-1) << qint64(0);
        QTest::newRow("exponent") << "1e3" << qint64(-1) << qint64(0);
        QTest::newRow("grouped") << "1,000" << qint64(-1) << qint64(0);
        QTest::newRow("too long") << "1000000000" << qint64(-1) << qint64(0);
        QTest::newRow("empty") << "" << qint64(-1) << qint64(0);
    }
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, fen);
        QFETCH(qint64, yuan);
        // value_or(-1) turns a refusal into -1, so one comparison covers both accepted and refused
        // texts.
        const std::optional<qint64> read = phone::fenOf(typed);
        QCOMPARE(read.value_or(-1), fen);
        if (read)
            QCOMPARE(ledgerrules::yuanOfFen(*read), yuan);
    }

    void pairingCodeIsGoodOnceAndForTenMinutes()
    {
        Served served;
        const QString code = served.server->pairingCode();
        // An 8-character code, and below a 64-character token.
        QCOMPARE(code.size(), 8);
        const Answer paired = served.post(QStringLiteral("/api/pair"), {{"code", code}, {"name", QStringLiteral("爸爸的手机")}});
        QCOMPARE(paired.status, 200);
        const QString token = paired.body.value("token").toString();
        QCOMPARE(token.size(), 64);
        QCOMPARE(served.server->phones().size(), std::size_t(1));
        QCOMPARE(served.server->phones().front().name, QStringLiteral("爸爸的手机"));
        // Kept hashed: the file beside the ledger never holds the token.
        const QByteArray file = served.folder.readFile(QStringLiteral("phone.ini"));
        QVERIFY(!file.contains(token.toLatin1()));
        QVERIFY(file.contains(phone::tokenHash(token).toLatin1()));
        // Reading the pairings back from beside the ledger shows the phone was written to disk,
        // not only kept in memory.
        QCOMPARE(phone::readPairedPhones(served.folder.ledgerPath()).size(), std::size_t(1));

        // Used once: a second phone with the same code is refused.
        const Answer again = served.post(QStringLiteral("/api/pair"), {{"code", code}, {"name", QStringLiteral("第二部")}});
        QCOMPARE(again.status, 401);
        QVERIFY(again.body.value("error").toString().contains(QStringLiteral("配对码无效")));

        // Good for ten minutes: 9:59 after it was made still pairs, 10:00 does not.
        const QString fresh = served.server->renewPairingCode();
        served.now = served.now.addSecs(9 * 60 + 59);
        QCOMPARE(served.post(QStringLiteral("/api/pair"), {{"code", fresh}, {"name", QStringLiteral("甲")}}).status, 200);
        const QString late = served.server->renewPairingCode();
        // late was made at the already-advanced clock, and exactly 600 s later it is refused, so
        // ten minutes to the second is already too late.
        served.now = served.now.addSecs(10 * 60);
        QCOMPARE(served.post(QStringLiteral("/api/pair"), {{"code", late}, {"name", QStringLiteral("乙")}}).status, 401);
        // Only 爸爸的手机 and 甲 paired; neither the reused code nor the expired one added a phone.
        QCOMPARE(served.server->phones().size(), std::size_t(2));
        // The tab then shows a new code, not the run-out one.
        QVERIFY(served.server->pairingCode() != late);
    }

    void tokensAreChecked()
    {
        Served served;
        const QString token = served.pair();
        const Answer missing = served.send("GET", QStringLiteral("/api/state"));
        QCOMPARE(missing.status, 401);
        QVERIFY(missing.contentType.startsWith("application/json"));
        QVERIFY(missing.body.value("error").toString().contains(QStringLiteral("配对")));
        // 64 zeros has the right length but was never issued; token.left(63) is a real token cut
        // one character short. Both get 401.
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, QString(64, u'0')).status, 401);
        QCOMPARE(served.send("GET", QStringLiteral("/api/entries"), {}, token.left(63)).status, 401);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 200);

        // An unpaired phone's token is refused from then on, also after the server starts again.
        served.server->unpair(served.server->phones().front().id);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 401);
        const QString kept = served.pair(QStringLiteral("新手机"));
        // Resetting the pointer destroys the old server. The new one starts on a new free port,
        // which send picks up through servingPort, and must take the remaining pairing from the
        // stored file for kept to pass.
        served.server = std::make_unique<PhoneServer>(served.service, served.folder.ledgerPath());
        served.server->start(QHostAddress::LocalHost, 0);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, kept).status, 200);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 401);
    }

    void oversizedBodyIsRefused()
    {
        Served served;
        const QString token = served.pair();
        QJsonObject big = entryBody(QStringLiteral("big-entry-1"), QStringLiteral("大"));
        // A remark of kMaxBody one-byte 'x' characters plus the other fields makes the JSON body
        // larger than kMaxBody, so the server answers 413 and nothing is stored.
        big.insert("remark", QString(PhoneServer::kMaxBody, u'x'));
        const Answer answer = served.post(QStringLiteral("/api/entries"), big, token);
        QCOMPARE(answer.status, 413);
        QCOMPARE(answer.body.value("error").toString(), QStringLiteral("请求内容超过 16 KB"));
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 0);
        // Just under the limit is read.
        big.insert("remark", QString(PhoneServer::kMaxBody - 400, u'x'));
        QCOMPARE(served.post(QStringLiteral("/api/entries"), big, token).status, 201);
    }

    void failedTokensMakeTheAddressWait()
    {
        Served served;
        const QString token = served.pair();
        // Nine failures spread over more than a minute never block.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, QStringLiteral("wrong")).status, 401);
        // Eighteen wrong tokens in all, but never ten within one minute, so the good token after
        // them is still answered with 200.
        served.now = served.now.addSecs(61);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, QStringLiteral("wrong")).status, 401);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 200);
        // The tenth within a minute: the address waits, even with a good token or a pairing code.
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, QStringLiteral("wrong")).status, 401);
        const Answer blocked = served.send("GET", QStringLiteral("/api/state"), {}, token);
        QCOMPARE(blocked.status, 429);
        QVERIFY(blocked.body.value("error").toString().contains(QStringLiteral("一分钟")));
        // The pairing request carries no name and is still answered with 429, so the hold applies
        // before the body is judged.
        QCOMPARE(served.post(QStringLiteral("/api/pair"), {{"code", served.server->pairingCode()}}).status, 429);
        // The hold lasts 60 s: 59 s later the good token still gets 429, and one more second lets
        // it through.
        served.now = served.now.addSecs(59);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 429);
        served.now = served.now.addSecs(1);
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).status, 200);
        // Another address is not held up by this one's failures.
        PhoneServer::Call other{"GET", QStringLiteral("/api/state"), "Bearer " + token.toLatin1(), {}, QHostAddress(QStringLiteral("192.168.1.7")), -1};
        for (int i = 0; i < 10; ++i)
            served.send("GET", QStringLiteral("/api/state"), {}, QStringLiteral("wrong"));
        QCOMPARE(served.server->answer(other).status, 200);
    }

    void entryIsStoredAsTheEditorStoresIt()
    {
        Served served;
        served.service.addMember(QStringLiteral("妈妈"));
        const QString token = served.pair();
        // Records each entryStored emission; the first argument is the message checked below.
        QSignalSpy reported(served.server.get(), &PhoneServer::entryStored);
        QJsonObject body = entryBody(QStringLiteral("a1b2c3d4e5"), QStringLiteral("买菜"), QStringLiteral("35.50"));
        body.insert("member", QStringLiteral("妈妈"));
        const Answer answer = served.post(QStringLiteral("/api/entries"), body, token);
        QCOMPARE(answer.status, 201);
        // "35.50" is 3550 fen; the ledger stores the yuan rounded half up, "36", and the date
        // 2026-12-17 is written as 2026/12/17 in data.
        QCOMPARE(answer.body.value("fen").toInteger(), 3550);
        QCOMPARE(answer.body.value("amount").toString(), QStringLiteral("35.50"));
        QCOMPARE(answer.body.value("yuan").toString(), QStringLiteral("36"));
        QCOMPARE(answer.body.value("date").toString(), QStringLiteral("2026-12-17"));
        QCOMPARE(served.folder.query(QStringLiteral("SELECT 项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注, 成员 FROM data")),
                 (QList<QStringList>{{QStringLiteral("买菜"), QStringLiteral("餐饮"), QStringLiteral("2026/12/17"), QStringLiteral("支出"),
                                      QStringLiteral("36"), QStringLiteral("菜场"), QStringLiteral("妈妈")}}));
        // phone_entry links the phone's own id to the ledger's 编号, which the answer returns as
        // number, and keeps the exact fen lost in the rounded 金额.
        QCOMPARE(served.folder.query(QStringLiteral("SELECT 手机记录编号, 编号, 分 FROM phone_entry")),
                 (QList<QStringList>{{QStringLiteral("a1b2c3d4e5"), answer.body.value("number").toVariant().toString(), QStringLiteral("3550")}}));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.front().front().toString(), QStringLiteral("来自手机: 买菜 35.50 元"));
        // The phone's member follows its entries, and the page offers it next time.
        QCOMPARE(served.send("GET", QStringLiteral("/api/state"), {}, token).body.value("phone").toObject().value("member").toString(),
                 QStringLiteral("妈妈"));

        // Without a date it is today's; a member the family does not have is refused.
        QJsonObject today = entryBody(QStringLiteral("today-0001"), QStringLiteral("打车"), QStringLiteral("20"));
        today.remove("date");
        // With no date the server takes the clock's day, 2026-12-18; the message below repeats the
        // amount as typed, "20".
        QCOMPARE(served.post(QStringLiteral("/api/entries"), today, token).body.value("date").toString(), QStringLiteral("2026-12-18"));
        QCOMPARE(reported.back().front().toString(), QStringLiteral("来自手机: 打车 20 元"));
        QJsonObject stranger = entryBody(QStringLiteral("stranger-01"), QStringLiteral("零食"));
        stranger.insert("member", QStringLiteral("邻居"));
        QCOMPARE(served.post(QStringLiteral("/api/entries"), stranger, token).status, 400);
        // Only 买菜 and 打车 are stored; the unknown member 邻居 was refused with 400 and left nothing
        // behind.
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 2);
        // An amount as a JSON number is taken only when whole: fen would have passed through a double.
        QJsonObject number = entryBody(QStringLiteral("number-001"), QStringLiteral("报纸"));
        // A fractional JSON number is refused with 400; the whole number 12 is accepted as 1200
        // fen.
        number.insert("amount", 12.35);
        QCOMPARE(served.post(QStringLiteral("/api/entries"), number, token).status, 400);
        number.insert("amount", 12);
        QCOMPARE(served.post(QStringLiteral("/api/entries"), number, token).body.value("fen").toInteger(), 1200);

        // Ctrl+Z takes a phone's entry back like any other.
        UndoHistory history(served.service);
        served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("undo-me-01"), QStringLiteral("撤销我")), token);
        QCOMPARE(history.undoLast(), QStringLiteral("已撤销: 添加 撤销我"));
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data WHERE 项目名称 = '撤销我'")), 0);
    }

    // Each row overwrites one field of a valid entry. An unreadable amount is answered with 422,
    // and the other faults with 400.
    void refusedEntriesStoreNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unreadable amount") << "amount" << "35元" << 422 << "金额须为数字, 最多两位小数, 例如 13 或 12.50";
        QTest::newRow("no name") << "name" << "  " << 400 << "请填写项目名称";
        QTest::newRow("no category") << "category" << "" << 400 << "请选择项目类别";
        QTest::newRow("no kind") << "kind" << "请选择该选项" << 400 << "请选择支出或收入";
        QTest::newRow("bad date") << "date" << "2026-02-30" << 400 << "日期无法识别: 2026-02-30";
        QTest::newRow("bad id") << "id" << "a b" << 400 << "缺少有效的记录 id (8 到 64 个字母、数字、- 或 _)";
    }
    void refusedEntriesStoreNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, error);
        Served served;
        const QString token = served.pair();
        QJsonObject body = entryBody(QStringLiteral("refused-01"), QStringLiteral("水果"));
        body.insert(field, value);
        const Answer answer = served.post(QStringLiteral("/api/entries"), body, token);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body.value("error").toString(), error);
        // Besides an empty data table, phone_entry does not exist yet, so a refused entry does not
        // even create it.
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 0);
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'phone_entry'")), 0);
    }

    void takenNameGetsASuggestion()
    {
        // 买菜 and 买菜 (2) are already taken, so the suggestion for a new 买菜 skips to 买菜 (3).
        Served served({{QStringLiteral("买菜"), QStringLiteral("餐饮"), QStringLiteral("2026/12/1"), QStringLiteral("支出"), QStringLiteral("20"), QString()},
                       {QStringLiteral("买菜 (2)"), QStringLiteral("餐饮"), QStringLiteral("2026/12/2"), QStringLiteral("支出"), QStringLiteral("22"), QString()}});
        const QString token = served.pair();
        const Answer answer = served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("taken-0001"), QStringLiteral("买菜")), token);
        QCOMPARE(answer.status, 409);
        QCOMPARE(answer.body.value("error").toString(), QStringLiteral("买菜添加失败,存在相同的项目名称!"));
        QCOMPARE(answer.body.value("suggestion").toString(), QStringLiteral("买菜 (3)"));
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 2);
        // The suggestion is taken with the same id: it was never stored, so it is no resend.
        QCOMPARE(served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("taken-0001"), QStringLiteral("买菜 (3)")), token).status, 201);
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 3);

        // The names written by the computer meanwhile count at once: added, then deleted.
        const qint64 id = served.service.addEntry({QStringLiteral("电脑上记的"), QStringLiteral("餐饮"), QStringLiteral("2026/12/3"),
                                                   QStringLiteral("支出"), QStringLiteral("5"), QString()});
        QCOMPARE(served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("taken-0002"), QStringLiteral("电脑上记的")), token).status, 409);
        served.service.deleteEntry(id);
        QCOMPARE(served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("taken-0002"), QStringLiteral("电脑上记的")), token).status, 201);
    }

    void sameIdIsStoredOnce()
    {
        Served served;
        const QString token = served.pair();
        const QJsonObject body = entryBody(QStringLiteral("resent-0001"), QStringLiteral("早餐"), QStringLiteral("8"));
        const Answer first = served.post(QStringLiteral("/api/entries"), body, token);
        QCOMPARE(first.status, 201);
        QCOMPARE(first.body.value("repeated").toBool(), false);
        // Sent again (the answer was lost), even with its name now taken by itself: answered, not stored.
        const Answer again = served.post(QStringLiteral("/api/entries"), body, token);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body.value("repeated").toBool(), true);
        QCOMPARE(again.body.value("number"), first.body.value("number"));
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 1);
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM phone_entry")), 1);
        // Another phone cannot claim the id.
        const QString other = served.pair(QStringLiteral("另一部"));
        // The same id from a second phone is refused with 409 and stores nothing, so an id belongs
        // to the phone that first sent it.
        QCOMPARE(served.post(QStringLiteral("/api/entries"), body, other).status, 409);
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data")), 1);
    }

    void markupInANameStaysText()
    {
        Served served;
        const QString token = served.pair();
        // Tags, an entity and quotes must come back exactly as sent, through JSON and through the
        // database.
        const QString name = QStringLiteral("<script>alert('x')</script>&amp;\"");
        QCOMPARE(served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("script-001"), name), token).status, 201);
        const Answer latest = served.send("GET", QStringLiteral("/api/entries"), {}, token);
        QVERIFY(latest.contentType.startsWith("application/json"));
        QCOMPARE(latest.header("x-content-type-options"), QByteArrayLiteral("nosniff"));
        QCOMPARE(latest.body.value("entries").toArray().at(0).toObject().value("name").toString(), name);
        QCOMPARE(served.folder.query(QStringLiteral("SELECT 项目名称 FROM data")).value(0).value(0), name);

        // The page runs only the program's own script, which writes text and never markup.
        const Answer page = served.send("GET", QStringLiteral("/"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        // The page is served as HTML with a content-security-policy starting "default-src 'self'".
        QVERIFY(page.header("content-security-policy").startsWith("default-src 'self'"));
        const Answer script = served.send("GET", QStringLiteral("/phone.js"));
        QCOMPARE(script.status, 200);
        // Scans phone.js for the ways a page can turn text into markup or code; "eval(" includes
        // the parenthesis so that only a call matches.
        for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("})
            QVERIFY2(!script.raw.contains(sink), sink);
        QVERIFY(script.raw.contains("textContent"));
    }

    void latestEntriesAndTheirCorrection()
    {
        Served served;
        const QString token = served.pair();
        const QString other = served.pair(QStringLiteral("另一部"));
        served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("others-001"), QStringLiteral("别人的")), other);
        // Each entry is one second later than the one before, which gives the list an order: it
        // holds kLatestCount entries newest first, 第22笔 down to 第3笔.
        for (int i = 1; i <= 22; ++i) {
            served.now = served.now.addSecs(1);
            const QString id = QStringLiteral("entry-%1").arg(i, 4, 10, QLatin1Char('0'));
            QCOMPARE(served.post(QStringLiteral("/api/entries"), entryBody(id, QStringLiteral("第%1笔").arg(i)), token).status, 201);
        }
        const QJsonArray latest = served.send("GET", QStringLiteral("/api/entries"), {}, token).body.value("entries").toArray();
        QCOMPARE(latest.size(), PhoneServer::kLatestCount);
        QCOMPARE(latest.first().toObject().value("name").toString(), QStringLiteral("第22笔"));
        QCOMPARE(latest.last().toObject().value("name").toString(), QStringLiteral("第3笔"));
        QVERIFY(latest.first().toObject().value("changeable").toBool());

        // Corrected: the amount and the fen follow; another phone's entry cannot be touched.
        const Answer changed = served.send("PUT", QStringLiteral("/api/entries/entry-0022"),
                                           QJsonDocument(entryBody({}, QStringLiteral("第22笔"), QStringLiteral("12.40"))).toJson(), token);
        QCOMPARE(changed.status, 200);
        QCOMPARE(served.folder.query(QStringLiteral("SELECT 金额 FROM data WHERE 项目名称 = '第22笔'")).value(0).value(0), QStringLiteral("12"));
        QCOMPARE(served.count(QStringLiteral("SELECT 分 FROM phone_entry WHERE 手机记录编号 = 'entry-0022'")), 1240);
        // Renaming entry-0021 to 第1笔, a name already in the ledger, is refused with 409.
        QCOMPARE(served.send("PUT", QStringLiteral("/api/entries/entry-0021"),
                             QJsonDocument(entryBody({}, QStringLiteral("第1笔"))).toJson(), token).status, 409);
        // Another phone's entry is answered with 404, as if it did not exist for this phone.
        QCOMPARE(served.send("DELETE", QStringLiteral("/api/entries/others-001"), {}, token).status, 404);

        // Deleted into the 回收站, then shown as deleted and no longer changeable.
        QCOMPARE(served.send("DELETE", QStringLiteral("/api/entries/entry-0021"), {}, token).status, 200);
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM deleted WHERE 项目名称 = '第21笔'")), 1);
        // Index 1 is entry-0021, because entry-0022, the newest, is at index 0.
        const QJsonObject gone = served.send("GET", QStringLiteral("/api/entries"), {}, token).body.value("entries").toArray().at(1).toObject();
        QVERIFY(gone.value("deleted").toBool());
        QVERIFY(!gone.value("changeable").toBool());
        // Deleting it again gets 410, not 404: the entry is known but already gone.
        QCOMPARE(served.send("DELETE", QStringLiteral("/api/entries/entry-0021"), {}, token).status, 410);

        // A day later only the computer changes it.
        served.now = served.now.addSecs(24 * 3600);
        const Answer late = served.send("DELETE", QStringLiteral("/api/entries/entry-0022"), {}, token);
        QCOMPARE(late.status, 410);
        QCOMPARE(late.body.value("error").toString(), QStringLiteral("记入超过一天的记录只能在电脑上修改"));
        QCOMPARE(served.count(QStringLiteral("SELECT count(*) FROM data WHERE 项目名称 = '第22笔'")), 1);
    }

    void stateGivesCategoriesMembersAndTheMonth()
    {
        Served served({{QStringLiteral("房租"), QStringLiteral("住房"), QStringLiteral("2026/12/1"), QStringLiteral("支出"), QStringLiteral("2000"), QString()},
                       {QStringLiteral("早餐"), QStringLiteral("餐饮"), QStringLiteral("2026/12/2"), QStringLiteral("支出"), QStringLiteral("10"), QString()},
                       {QStringLiteral("午餐"), QStringLiteral("餐饮"), QStringLiteral("2026/12/3"), QStringLiteral("支出"), QStringLiteral("30"), QString()},
                       {QStringLiteral("上月"), QStringLiteral("餐饮"), QStringLiteral("2026/11/3"), QStringLiteral("支出"), QStringLiteral("99"), QString()},
                       {QStringLiteral("工资"), QStringLiteral("工资"), QStringLiteral("2026/12/5"), QStringLiteral("收入"), QStringLiteral("5000"), QString()}});
        // The file lists 交通, 住房, 餐饮, 工资, yet state returns 餐饮 first and the unused 交通 last; 餐饮 is
        // the category of three entries, 住房 and 工资 of one each.
        platform::writeTextLines(served.folder.path(QStringLiteral("XMLB.txt")),
                                 {QStringLiteral("交通"), QStringLiteral("住房"), QStringLiteral("餐饮"), QStringLiteral("工资")},
                                 platform::TextEncoding::Utf8);
        served.service.addMember(QStringLiteral("爸爸"));
        served.service.addMember(QStringLiteral("妈妈"));
        served.service.setBudget(QStringLiteral("餐饮"), 100);
        const QString token = served.pair();
        QJsonObject state = served.send("GET", QStringLiteral("/api/state"), {}, token).body;
        QCOMPARE(state.value("categories").toArray().toVariantList(),
                 (QVariantList{QStringLiteral("餐饮"), QStringLiteral("住房"), QStringLiteral("工资"), QStringLiteral("交通")}));
        QCOMPARE(state.value("members").toArray().toVariantList(), (QVariantList{QStringLiteral("爸爸"), QStringLiteral("妈妈")}));
        // December expenses on the clock's month: 2000 + 10 + 30 = 2040. 上月 falls in November and
        // 工资 is income, so neither counts.
        QCOMPARE(state.value("monthExpense").toInteger(), 2040);
        // The 餐饮 budget is 100 and December 餐饮 spending is 10 + 30 = 40, which leaves 60.
        QCOMPARE(state.value("budgets").toArray().at(0).toObject().value("left").toInteger(), 60);

        // An entry from the phone moves the figures at once.
        served.post(QStringLiteral("/api/entries"), entryBody(QStringLiteral("state-0001"), QStringLiteral("晚餐"), QStringLiteral("25.5")), token);
        state = served.send("GET", QStringLiteral("/api/state"), {}, token).body;
        QCOMPARE(state.value("monthExpense").toInteger(), 2066);
        QCOMPARE(state.value("budgets").toArray().at(0).toObject().value("left").toInteger(), 34);
    }
};

// Builds a main without a widget application; the network requests and timers still run on the
// event loop each send starts.
QTEST_GUILESS_MAIN(TestPhoneServer)
#include "test_phoneserver.moc"
