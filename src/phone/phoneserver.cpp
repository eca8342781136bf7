/*
 * Serves the phone page and its JSON API from a listener the server owns. handleRequest packs a
 * request into a Call. answer checks the address, the failure limit and the size, and route then
 * sends each path and method to pairing, state, listing, adding, changing or removing a phone's
 * entries; any Refusal thrown along the way becomes a JSON error. Every write goes through the
 * ledger service, whose change signal lets followChange keep the cached names, category counts and
 * month spending in step, or mark them stale for kept() to rebuild. pair and unpair write the
 * phones' file before replacing m_phones.
 */
#include "phone/phoneserver.h"

#include "phone/phoneamount.h"

#include "ledger/budget.h"
#include "ledger/entryrules.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/members.h"
#include "ledger/phoneentries.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

using phone::PairedPhone;

// A request refused: thrown inside the handling, answered as JSON by answer().
struct Refusal {
    int status;
    QString reason;
    // Extra keys put into the JSON answer beside "error", such as the suggested name of a 409.
    QJsonObject extra {};
};

// A write that inserts more rows than this is not followed row by row; the kept counts are rebuilt
// instead.
constexpr qint64 kFollowLimit = 2000;

PhoneServer::Reply json(int status, const QJsonObject& object)
{
    return {status, QByteArrayLiteral("application/json; charset=utf-8"), QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

PhoneServer::Reply refused(const Refusal& refusal)
{
    QJsonObject object = refusal.extra;
    // Inserted last, so "error" replaces any extra key of the same name.
    object.insert(QStringLiteral("error"), refusal.reason);
    return json(refusal.status, object);
}

// The page's files, served from the program itself: nothing comes from outside.
std::optional<PhoneServer::Reply> pageFile(const QString& path)
{
    struct File {
        const char* path;
        const char* resource;
        const char* type;
    };
    // Only these four exact paths are served; "/" and "/index.html" give the same page.
    static const File files[] = {
        {"/", ":/phone/index.html", "text/html; charset=utf-8"},
        {"/index.html", ":/phone/index.html", "text/html; charset=utf-8"},
        {"/phone.js", ":/phone/phone.js", "text/javascript; charset=utf-8"},
        {"/phone.css", ":/phone/phone.css", "text/css; charset=utf-8"},
    };
    for (const File& file : files) {
        if (path != QLatin1String(file.path))
            continue;
        QFile resource(QString::fromLatin1(file.resource));
        // A resource that cannot be opened counts as no page, which route answers with 404.
        if (!resource.open(QIODevice::ReadOnly))
            return std::nullopt;
        return PhoneServer::Reply{200, QByteArray(file.type), resource.readAll()};
    }
    return std::nullopt;
}

QJsonObject parseObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is an array or a plain value is refused just like malformed text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Refusal{400, QStringLiteral("请求内容不是有效的 JSON 对象")};
    return document.object();
}

QString textField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // A missing field and a JSON null both read as empty text, which the callers then refuse
    // wherever a value is required.
    if (value.isUndefined() || value.isNull())
        return {};
    // A JSON number has passed through floating point: only a whole one is taken as it is, an amount
    // with fen must come as the text typed.
    if (value.isDouble()) {
        const double number = value.toDouble();
        // For example, 13 becomes "13" while 12.5 is refused. Whole numbers of 1e12 or more are
        // refused as well, which keeps the qint64 conversion in range.
        if (std::trunc(number) == number && std::fabs(number) < 1e12)
            return QString::number(qint64(number));
        throw Refusal{400, QStringLiteral("字段 ") + key + QStringLiteral(" 须为文字, 例如 \"12.50\"")};
    }
    if (!value.isString())
        throw Refusal{400, QStringLiteral("字段 ") + key + QStringLiteral(" 须为文字")};
    return value.toString();
}

bool validClientId(const QString& id)
{
    // Allows 8 to 64 ASCII letters, digits, '-' or '_', anchored at both ends; it is static, so it
    // is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    return pattern.match(id).hasMatch();
}

// The first "名称 (n)" from 2 on that no entry has.
QString freeName(const QSet<QString>& names, const QString& name)
{
    // For example, with "Rent" and "Rent (2)" taken, this returns "Rent (3)".
    for (int n = 2;; ++n) {
        // Joined, not formatted: a "%1" in the name must stay as it is.
        const QString numbered = name + QStringLiteral(" (") + QString::number(n) + u')';
        if (!names.contains(numbered))
            return numbered;
    }
}

// "35 元", "35.50 元": what panel 4 and the page say of an amount.
QString yuanText(qint64 fen)
{
    // Whole yuan are written without decimals, so 3500 fen gives "35 元"; any other amount goes
    // through fenText.
    return (fen % 100 == 0 ? QString::number(fen / 100) : ledgerrules::fenText(fen)) + QStringLiteral(" 元");
}

struct Typed {
    Entry entry;
    // The exact typed amount, kept beside the entry for the origin record and the messages.
    qint64 fen = 0;
};

// The entry as the phone typed it, checked as the editor checks it; throws the refusal.
Typed readEntry(const QJsonObject& object, const platform::Database& ledger, const QDate& today)
{
    Typed typed;
    Entry& entry = typed.entry;
    entry.itemName = textField(object, QStringLiteral("name")).trimmed();
    entry.category = textField(object, QStringLiteral("category")).trimmed();
    entry.kind = textField(object, QStringLiteral("kind")).trimmed();
    // The remark alone keeps its spaces; every other text field is trimmed.
    entry.remark = textField(object, QStringLiteral("remark"));
    entry.member = textField(object, QStringLiteral("member")).trimmed();
    if (entry.itemName.isEmpty())
        throw Refusal{400, QStringLiteral("请填写项目名称")};
    if (entry.category.isEmpty())
        throw Refusal{400, QStringLiteral("请选择项目类别")};
    if (entry.kind != QStringLiteral("支出") && entry.kind != QStringLiteral("收入"))
        throw Refusal{400, QStringLiteral("请选择支出或收入")};
    const QString amount = textField(object, QStringLiteral("amount"));
    const std::optional<qint64> fen = phone::fenOf(amount);
    if (!fen)
        throw Refusal{422, QStringLiteral("金额须为数字, 最多两位小数, 例如 13 或 12.50")};
    typed.fen = *fen;
    // The entry gets the amount twice: as text from yuanOfFen and as fen.
    entry.amount = QString::number(ledgerrules::yuanOfFen(*fen));
    entry.fen = *fen;

    const QString dateText = textField(object, QStringLiteral("date")).trimmed();
    // No date means today, as the caller gives it; otherwise only an ISO yyyy-MM-dd date is
    // accepted.
    const QDate date = dateText.isEmpty() ? today : QDate::fromString(dateText, Qt::ISODate);
    if (!date.isValid())
        throw Refusal{400, QStringLiteral("日期无法识别: ") + dateText};
    // Stored in the ledger's own date text, not in the ISO form the phone sent.
    entry.dateText = platform::dateText(date);

    // An empty member is allowed; any other must be one of the ledger's member names.
    if (!entry.member.isEmpty() && !members::names(ledger).contains(entry.member))
        throw Refusal{400, QStringLiteral("没有这位家庭成员: ") + entry.member};
    // The editor's check runs only after every field is filled in, so it sees the entry as it
    // would be stored.
    if (entryrules::entryProblem(entry) != entryrules::EntryProblem::None)
        throw Refusal{422, QStringLiteral("这条记录无法记入")};
    return typed;
}

// The editor's rule: a name already in the ledger is refused, with the first free "名称 (n)".
void refuseTakenName(const QSet<QString>& names, const QString& name)
{
    // Answers 409 with a "suggestion" field that holds the first free numbered name.
    if (names.contains(name))
        throw Refusal{409, name + QStringLiteral("添加失败,存在相同的项目名称!"),
                      {{QStringLiteral("suggestion"), freeName(names, name)}}};
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    // Anything else becomes OTHER, which no path accepts.
    default:
        return "OTHER";
    }
}

QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    const auto headers = request.headers();
    for (const auto& header : headers) {
        // Header names match case-insensitively and the first match wins; an absent header gives
        // empty bytes.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

} // namespace

PhoneServer::PhoneServer(LedgerService& ledger, QString ledgerPath, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_ledger(ledger)
    , m_ledgerPath(std::move(ledgerPath))
    , m_phones(phone::readPairedPhones(m_ledgerPath))
{
    connect(&m_ledger, &LedgerService::changed, this, &PhoneServer::followChange);
    // After a replacement the kept counts are only marked stale, and kept() rebuilds them on their
    // next use.
    connect(&m_ledger, &LedgerService::replaced, this, [this] { m_keptStale = true; });
}

PhoneServer::~PhoneServer() = default;

void PhoneServer::start(const QHostAddress& address, quint16 port)
{
    // Stopping first means a second start replaces the listener rather than adding another one.
    stop();
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(address, port))
        throw platform::Error(QStringLiteral("无法在 ") + address.toString() + u':' + QString::number(port)
                              + QStringLiteral(" 上提供手机记账: ") + listener->errorString());
    m_listener = listener.get();
    // release hands the listener to bind, while m_listener still points at it for stop and the
    // port.
    bind(listener.release());
}

void PhoneServer::stop()
{
    // The listener takes its open connections with it, so a stopped server answers no one.
    delete m_listener.data();
}

bool PhoneServer::isServing() const
{
    return m_listener && m_listener->isListening();
}

quint16 PhoneServer::servingPort() const
{
    // 0 whenever nothing is listening.
    return isServing() ? m_listener->serverPort() : 0;
}

QString PhoneServer::pairingCode()
{
    const QString code = m_code.current(m_clock());
    // An expired or used code is replaced here, so the caller gets one that can still be redeemed.
    return code.isEmpty() ? renewPairingCode() : code;
}

QString PhoneServer::renewPairingCode()
{
    return m_code.renew(m_clock());
}

void PhoneServer::unpair(const QString& id)
{
    const auto at = std::find_if(m_phones.begin(), m_phones.end(), [&id](const PairedPhone& p) { return p.id == id; });
    if (at == m_phones.end())
        return;
    // The file is written from a copy first, and m_phones is replaced only once the write returns;
    // an unknown id changes nothing.
    std::vector<PairedPhone> kept = m_phones;
    kept.erase(kept.begin() + (at - m_phones.begin()));
    phone::writePairedPhones(m_ledgerPath, kept);
    m_phones = std::move(kept);
    emit phonesChanged();
}

const platform::Database& PhoneServer::db() const
{
    const platform::Database* database = m_ledger.database();
    // Answers 503 while no ledger is open; each handler below that reads the ledger goes through
    // here.
    if (!database || !database->isOpen())
        throw Refusal{503, QStringLiteral("电脑上的账本没有打开")};
    return *database;
}

bool PhoneServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Call call;
    call.method = methodName(request.method());
    call.path = request.url().path();
    call.authorization = headerValue(request, QByteArrayLiteral("Authorization"));
    call.body = request.body();
    call.peer = request.remoteAddress();
    bool number = false;
    const qint64 length = headerValue(request, QByteArrayLiteral("Content-Length")).trimmed().toLongLong(&number);
    // A missing or non-numeric Content-Length becomes -1, which never trips the size check.
    call.declaredLength = number ? length : -1;

    const Reply reply = answer(call);
    // The answer goes out at once, not held back for the phone's acknowledgement of a previous piece.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
    responder.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    responder.writeHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    responder.writeHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    // Only the program's own script and styles run in the page, and it is shown in no frame.
    responder.writeHeader(QByteArrayLiteral("Content-Security-Policy"),
                          QByteArrayLiteral("default-src 'self'; img-src 'self' data:; frame-ancestors 'none'"));
    responder.writeBody(reply.body);
    // Sent now rather than after the window has repainted what the request changed.
    socket->flush();
    // Returning true marks the request as handled, so the missing handler is not used for it.
    return true;
}

void PhoneServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A bare 404 with no JSON body.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

PhoneServer::Reply PhoneServer::answer(const Call& call)
{
    const QDateTime now = m_clock();
    // The checks run in this order: address, block, size. A foreign or blocked caller is refused
    // before its body is parsed.
    if (!phone::isHomeAddress(call.peer))
        return refused({403, QStringLiteral("只接受家庭网络中的手机")});
    if (m_failures.blocked(call.peer, now))
        return refused({429, QStringLiteral("尝试失败的次数太多, 请一分钟后再试")});
    if (call.body.size() > kMaxBody || call.declaredLength > kMaxBody)
        return refused({413, QStringLiteral("请求内容超过 16 KB")});
    PairedPhone* caller = nullptr;
    try {
        // Refusals, platform errors and standard exceptions thrown below all become JSON answers.
        // Refusals keep their own status, and the others give 500.
        return route(call, caller);
    } catch (const Refusal& refusal) {
        return refused(refusal);
    } catch (const platform::Error& error) {
        return refused({500, QStringLiteral("电脑上出错了: ") + error.message()});
    } catch (const std::exception& error) {
        return refused({500, QStringLiteral("电脑上出错了: ") + QString::fromLocal8Bit(error.what())});
    }
}

PhoneServer::Reply PhoneServer::route(const Call& call, PairedPhone*& caller)
{
    const QString& path = call.path;
    if (!path.startsWith(QStringLiteral("/api/"))) {
        // Outside /api/ only GET is served, and only for the page's own files.
        if (call.method != "GET")
            throw Refusal{405, QStringLiteral("不支持这种请求")};
        if (std::optional<Reply> file = pageFile(path))
            return *file;
        throw Refusal{404, QStringLiteral("没有这个页面")};
    }
    // Pairing is checked before the token, since a phone that is pairing has none yet.
    if (path == QStringLiteral("/api/pair")) {
        if (call.method != "POST")
            throw Refusal{405, QStringLiteral("配对须用 POST")};
        return pair(call);
    }

    // Every other API call without a valid token counts as a failure for the address, so ten bad
    // tokens within a minute block it.
    caller = phoneOf(call.authorization);
    if (!caller) {
        m_failures.fail(call.peer, m_clock());
        throw Refusal{401, call.authorization.isEmpty() ? QStringLiteral("没有配对令牌, 请先扫描电脑上的二维码配对")
                                                        : QStringLiteral("配对令牌无效, 请重新扫描电脑上的二维码配对")};
    }
    // Recorded for any authorised call, before the method is checked.
    seen(*caller);

    if (path == QStringLiteral("/api/state")) {
        if (call.method != "GET")
            throw Refusal{405, QStringLiteral("不支持这种请求")};
        return state(*caller);
    }
    if (path == QStringLiteral("/api/entries")) {
        if (call.method == "GET")
            return latest(*caller);
        if (call.method == "POST")
            return add(call, *caller);
        throw Refusal{405, QStringLiteral("不支持这种请求")};
    }
    static const QString entryPrefix = QStringLiteral("/api/entries/");
    if (path.startsWith(entryPrefix)) {
        // The rest of the path is the client id, which is matched only by lookup, in changeable.
        const QString clientId = path.mid(entryPrefix.size());
        if (call.method == "PUT")
            return change(call, clientId, *caller);
        if (call.method == "DELETE")
            return remove(clientId, *caller);
        throw Refusal{405, QStringLiteral("不支持这种请求")};
    }
    throw Refusal{404, QStringLiteral("没有这个接口")};
}

PairedPhone* PhoneServer::phoneOf(const QByteArray& authorization)
{
    static const QByteArray scheme = QByteArrayLiteral("Bearer ");
    if (!authorization.startsWith(scheme))
        return nullptr;
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
    // Only "Bearer " followed by exactly 64 characters is hashed and looked up; anything else is
    // refused without hashing.
    if (token.size() != 64)
        return nullptr;
    const QString hash = phone::tokenHash(token);
    // Linear search by hash. The pointer points into m_phones and stays good only until m_phones
    // is replaced.
    for (PairedPhone& phone : m_phones) {
        if (phone.tokenHash == hash)
            return &phone;
    }
    return nullptr;
}

void PhoneServer::seen(PairedPhone& caller)
{
    const QDateTime now = m_clock();
    // Kept to the minute: a phone's every look does not rewrite the file.
    const bool worthSaving = !caller.lastSeen.isValid() || caller.lastSeen.secsTo(now) >= 60;
    caller.lastSeen = now;
    if (worthSaving) {
        savePhones();
        emit phonesChanged();
    }
}

void PhoneServer::savePhones()
{
    phone::writePairedPhones(m_ledgerPath, m_phones);
}

PhoneServer::Reply PhoneServer::pair(const Call& call)
{
    const QJsonObject object = parseObject(call.body);
    const QDateTime now = m_clock();
    const QString code = textField(object, QStringLiteral("code")).trimmed();
    // Redeeming uses the code up, so one code pairs one phone.
    if (!m_code.redeem(code, now)) {
        // A guessed code counts like a guessed token.
        m_failures.fail(call.peer, now);
        throw Refusal{401, QStringLiteral("配对码无效或已过期, 请在电脑上重新显示二维码")};
    }
    // Cut to 40 characters; an empty name becomes the default phone name.
    QString name = textField(object, QStringLiteral("name")).trimmed().left(40);
    if (name.isEmpty())
        name = QStringLiteral("手机");
    const QString token = phone::newToken();
    // Only the token's hash is stored with the phone; the token itself is returned once, in this
    // answer.
    PairedPhone paired{phone::newDeviceId(), name, {}, phone::tokenHash(token), now, now};
    // Same order as unpair: the file is written before m_phones changes.
    std::vector<PairedPhone> phones = m_phones;
    phones.push_back(paired);
    phone::writePairedPhones(m_ledgerPath, phones);
    m_phones = std::move(phones);
    emit phonesChanged();
    return json(200, {{QStringLiteral("token"), token}, {QStringLiteral("name"), name}});
}

QJsonObject PhoneServer::entryJson(const phoneentries::Recorded& recorded) const
{
    // An entry deleted on the computer still gets an answer, with deleted set and none of its
    // fields.
    const std::optional<Entry> entry = entrytable::read(db(), recorded.id);
    // changeable needs both: the entry still in the ledger, and recorded less than
    // kChangeableHours ago.
    const bool inTime = recorded.origin.recordedAt.secsTo(m_clock()) < kChangeableHours * 3600;
    QJsonObject object{{QStringLiteral("id"), recorded.origin.clientId},
                       {QStringLiteral("number"), recorded.id},
                       {QStringLiteral("fen"), recorded.origin.fen},
                       {QStringLiteral("amount"), ledgerrules::fenText(recorded.origin.fen)},
                       {QStringLiteral("recordedAt"), recorded.origin.recordedAt.toString(Qt::ISODate)},
                       {QStringLiteral("deleted"), !entry.has_value()},
                       {QStringLiteral("changeable"), entry.has_value() && inTime}};
    if (entry) {
        const std::optional<QDate> date = LedgerDateReader().read(entry->dateText);
        object.insert(QStringLiteral("name"), entry->itemName);
        object.insert(QStringLiteral("category"), entry->category);
        object.insert(QStringLiteral("kind"), entry->kind);
        object.insert(QStringLiteral("yuan"), entry->amount);
        object.insert(QStringLiteral("dateText"), entry->dateText);
        // Empty when the stored date text cannot be read.
        object.insert(QStringLiteral("date"), date ? date->toString(Qt::ISODate) : QString());
        object.insert(QStringLiteral("member"), entry->member);
        object.insert(QStringLiteral("remark"), entry->remark);
    }
    return object;
}

PhoneServer::Reply PhoneServer::latest(const PairedPhone& caller)
{
    QJsonArray entries;
    // At most kLatestCount entries, and only those this phone recorded.
    for (const phoneentries::Recorded& recorded : phoneentries::latest(db(), caller.id, kLatestCount))
        entries.append(entryJson(recorded));
    return json(200, {{QStringLiteral("entries"), entries}});
}

PhoneServer::Reply PhoneServer::add(const Call& call, PairedPhone& caller)
{
    // db() runs first, so a closed ledger answers 503 before the body is parsed.
    const platform::Database& ledger = db();
    const QJsonObject object = parseObject(call.body);
    const QString clientId = textField(object, QStringLiteral("id")).trimmed();
    if (!validClientId(clientId))
        throw Refusal{400, QStringLiteral("缺少有效的记录 id (8 到 64 个字母、数字、- 或 _)")};
    // An entry sent again (the phone did not hear the answer) is answered, never stored twice.
    if (const std::optional<phoneentries::Recorded> known = phoneentries::find(ledger, clientId)) {
        // The same id from another phone is refused, never answered with that phone's entry.
        if (known->origin.device != caller.id)
            throw Refusal{409, QStringLiteral("这个记录 id 已被另一部手机使用")};
        QJsonObject object = entryJson(*known);
        // A repeat answers 200 with repeated set; a new entry answers 201.
        object.insert(QStringLiteral("repeated"), true);
        return json(200, object);
    }
    const QDateTime now = m_clock();
    const Typed typed = readEntry(object, ledger, now.date());
    // kept() may first rebuild the names from the whole ledger when they are stale.
    refuseTakenName(kept().names, typed.entry.itemName);

    phoneentries::Origin origin{clientId, caller.id, now, typed.fen};
    const qint64 id = m_ledger.addPhoneEntry(typed.entry, origin);
    // Set only when the member differs, so the file is not rewritten on every entry.
    if (caller.member != typed.entry.member) {
        // The phone's member is the one its entries are for: the page offers it next time.
        caller.member = typed.entry.member;
        savePhones();
        emit phonesChanged();
    }
    emit entryStored(QStringLiteral("来自手机: ") + typed.entry.itemName + u' ' + yuanText(typed.fen));
    // Built from origin and the new id, then read back from the ledger through entryJson.
    QJsonObject stored = entryJson({origin, id});
    stored.insert(QStringLiteral("repeated"), false);
    return json(201, stored);
}

phoneentries::Recorded PhoneServer::changeable(const QString& clientId, const PairedPhone& caller) const
{
    // The checks run in order: an unknown id or another phone's id gives 404, an entry deleted on
    // the computer 410, and one recorded too long ago 410.
    const std::optional<phoneentries::Recorded> known = phoneentries::find(db(), clientId);
    if (!known || known->origin.device != caller.id)
        throw Refusal{404, QStringLiteral("这部手机没有记过这条记录")};
    if (!entrytable::read(db(), known->id))
        throw Refusal{410, QStringLiteral("这条记录已在电脑上删除")};
    if (known->origin.recordedAt.secsTo(m_clock()) >= kChangeableHours * 3600)
        throw Refusal{410, QStringLiteral("记入超过一天的记录只能在电脑上修改")};
    return *known;
}

PhoneServer::Reply PhoneServer::change(const Call& call, const QString& clientId, const PairedPhone& caller)
{
    const phoneentries::Recorded known = changeable(clientId, caller);
    const platform::Database& ledger = db();
    const Typed typed = readEntry(parseObject(call.body), ledger, m_clock().date());
    const std::optional<Entry> before = entrytable::read(ledger, known.id);
    // The name is checked only when it changes, so an entry that keeps its own name is not refused
    // as taken.
    if (before && before->itemName != typed.entry.itemName)
        refuseTakenName(kept().names, typed.entry.itemName);
    m_ledger.updatePhoneEntry(known.id, typed.entry, clientId, typed.fen);
    // Only fen is updated in the copy; recordedAt stays as first recorded.
    phoneentries::Recorded changed = known;
    changed.origin.fen = typed.fen;
    emit entryStored(QStringLiteral("来自手机: 修改 ") + typed.entry.itemName + u' ' + yuanText(typed.fen));
    return json(200, entryJson(changed));
}

PhoneServer::Reply PhoneServer::remove(const QString& clientId, const PairedPhone& caller)
{
    const phoneentries::Recorded known = changeable(clientId, caller);
    // Read before the delete so the message can name the entry.
    const std::optional<Entry> entry = entrytable::read(db(), known.id);
    m_ledger.deleteEntry(known.id);
    emit entryStored(QStringLiteral("来自手机: 删除 ") + (entry ? entry->itemName : QString()));
    // Answered after the delete, so the entry shows as deleted.
    return json(200, entryJson(known));
}

void PhoneServer::followChange(const LedgerChange& change)
{
    // Once the counts are stale, changes are ignored until kept() rebuilds everything.
    if (m_keptStale)
        return;
    const platform::Database* database = m_ledger.database();
    // What is kept follows a write by its rows only when it was in step with the file just before;
    // an edit or a delete leaves no trace of the old name, so it is counted afresh.
    const bool inStep = database && m_seen && change.before && *change.before == *m_seen && change.after;
    // Updates, deletes, whole replacements and more than kFollowLimit inserts are not followed;
    // the counts are marked for a rebuild instead.
    if (!inStep || change.everything || !change.updated.empty() || !change.deleted.empty()
        || qint64(change.inserted.size()) > kFollowLimit) {
        m_keptStale = true;
        return;
    }
    try {
        // Only changes to the entry table touch the counts, but any followed change still advances
        // m_seen.
        if (change.touches(ledgerschema::tableName(ledgerschema::Table::Data))) {
            m_kept.spending.follow(*database, change);
            for (const qint64 id : change.inserted) {
                if (const std::optional<Entry> entry = entrytable::read(*database, id)) {
                    ++m_kept.categoryUse[entry->category.trimmed()];
                    m_kept.names.insert(entry->itemName);
                }
            }
        }
        // Recording after as the new stamp keeps the next change's before-check in step.
        m_seen = change.after;
    } catch (const platform::Error&) {
        // A read that fails part way leaves the counts uncertain, so they are rebuilt later.
        m_keptStale = true;
    }
}

const PhoneServer::Kept& PhoneServer::kept()
{
    if (!m_keptStale)
        return m_kept;
    const platform::Database& ledger = db();
    // The stamp is taken before counting, so followChange later compares against the file as it
    // was counted.
    m_seen = ledger.changeStamp();
    m_kept.spending.recount(ledger);
    m_kept.categoryUse.clear();
    m_kept.names = entryrules::ledgerNames(ledger);
    // The second entry column is read as the category, and each trimmed text is counted.
    const QString category = ledgerschema::entryColumns().at(1);
    platform::Statement count(ledger, ledgerschema::selectSql(ledgerschema::Table::Data, {category}));
    while (count.step())
        ++m_kept.categoryUse[count.columnText(0).trimmed()];
    m_keptStale = false;
    return m_kept;
}

QStringList PhoneServer::categoriesByUse()
{
    const QHash<QString, qint64>& use = kept().categoryUse;
    // The list file sits beside the ledger file.
    const QString listPath = QFileInfo(m_ledgerPath).absoluteDir().filePath(QStringLiteral("XMLB.txt"));
    QStringList categories;
    if (QFileInfo::exists(listPath)) {
        for (const QString& line : platform::readTextLines(listPath).lines) {
            const QString category = line.trimmed();
            // Lines are trimmed, blank ones are skipped and repeats are kept once, in file order.
            if (!category.isEmpty() && !categories.contains(category))
                categories.append(category);
        }
    }
    // Without a list of its own the family's categories are those its entries use.
    if (categories.isEmpty()) {
        for (auto it = use.cbegin(); it != use.cend(); ++it) {
            if (!it.key().isEmpty())
                categories.append(it.key());
        }
        // Sorted alphabetically first, so categories with equal use keep that order after the sort
        // below.
        categories.sort();
    }
    // A stable sort by descending use. A category no entry uses counts as 0 and keeps its place
    // among the other unused ones.
    std::stable_sort(categories.begin(), categories.end(),
                     [&use](const QString& a, const QString& b) { return use.value(a) > use.value(b); });
    return categories;
}

PhoneServer::Reply PhoneServer::state(const PairedPhone& caller)
{
    const platform::Database& ledger = db();
    const QStringList categories = categoriesByUse();
    const budget::MonthSpending& spending = kept().spending;
    const QDate today = m_clock().date();
    // Spending and budgets are for the caller's current month.
    const YearMonth month{today.year(), today.month()};
    const budget::Budgets budgets = budget::read(ledger);

    QJsonArray budgetRows;
    for (auto it = budgets.cbegin(); it != budgets.cend(); ++it) {
        // The whole-expense key gives the month's total and an empty category in the answer.
        const bool whole = it.key() == budget::wholeExpense();
        const qint64 spent = whole ? spending.spent(month) : spending.spent(month, it.key());
        // left goes negative once spending passes the budget.
        budgetRows.append(QJsonObject{{QStringLiteral("category"), whole ? QString() : it.key()},
                                      {QStringLiteral("budget"), it.value()},
                                      {QStringLiteral("spent"), spent},
                                      {QStringLiteral("left"), it.value() - spent}});
    }
    return json(200, {{QStringLiteral("phone"), QJsonObject{{QStringLiteral("name"), caller.name},
                                                            {QStringLiteral("member"), caller.member}}},
                      {QStringLiteral("categories"), QJsonArray::fromStringList(categories)},
                      {QStringLiteral("members"), QJsonArray::fromStringList(members::names(ledger))},
                      {QStringLiteral("today"), today.toString(Qt::ISODate)},
                      {QStringLiteral("monthExpense"), spending.spent(month)},
                      {QStringLiteral("budgets"), budgetRows}});
}
