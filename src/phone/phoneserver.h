#pragma once

#include "phone/phoneaccess.h"
#include "phone/phonesettings.h"

#include "ledger/budget.h"

#include "platform/core/sqlite.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LedgerService;
struct LedgerChange;

namespace phoneentries {
struct Recorded;
}

// The page for entries typed on a phone, served on the home network by Qt's HTTP server on the
// event loop of the thread that made it, and its small JSON API. Every write goes through the
// ledger service; the page and its API never write a value into markup (the page builds its DOM
// from text). No widgets.
//
//   POST   /api/pair          {"code","name"} → {"token"}                 (no token needed)
//   GET    /api/state         the phone, categories (most used first), members, this month's figures
//   GET    /api/entries       the phone's last 20 entries
//   POST   /api/entries       {"id","name","category","amount","date","kind","member","remark"}
//   PUT    /api/entries/<id>  the same fields, within a day of recording
//   DELETE /api/entries/<id>  into the 回收站, within a day of recording
//
// Every call but the pairing carries "Authorization: Bearer <token>". A refusal is
// {"error": reason} with a status that says what kind of refusal it is.
class PhoneServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxBody = 16 * 1024;
    static constexpr int kLatestCount = 20;
    static constexpr int kChangeableHours = 24;

    // `ledgerPath` is data.mdb: phone.ini and XMLB.txt are beside it.
    PhoneServer(LedgerService& ledger, QString ledgerPath, QObject* parent = nullptr);
    ~PhoneServer() override;

    // The clock of pairing codes, the rate limit, today's date and the day of corrections.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Serves on `address` and `port` until stop(); throws platform::Error when the port cannot be
    // had. Serving again first stops.
    void start(const QHostAddress& address, quint16 port);
    void stop();
    bool isServing() const;
    quint16 servingPort() const;

    // The pairing code, a new one when none is valid any more.
    QString pairingCode();
    QString renewPairingCode();

    const std::vector<phone::PairedPhone>& phones() const { return m_phones; }
    // Forgets a phone: its token is refused from now on.
    void unpair(const QString& id);

    // One request as the server sees it, and its answer: the HTTP part stays outside, so that a
    // request from any address can be judged.
    struct Call {
        QByteArray method;
        QString path;
        QByteArray authorization;
        QByteArray body;
        QHostAddress peer;
        // The Content-Length the client gave; -1 when none.
        qint64 declaredLength = -1;
    };
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };
    Reply answer(const Call& call);

signals:
    // An entry from a phone was stored: "来自手机: 买菜 35 元".
    void entryStored(const QString& text);
    // A phone was paired or unpaired, or was seen.
    void phonesChanged();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Reply route(const Call& call, phone::PairedPhone*& caller);
    Reply pair(const Call& call);
    Reply state(const phone::PairedPhone& caller);
    Reply latest(const phone::PairedPhone& caller);
    Reply add(const Call& call, phone::PairedPhone& caller);
    Reply change(const Call& call, const QString& clientId, const phone::PairedPhone& caller);
    Reply remove(const QString& clientId, const phone::PairedPhone& caller);

    phone::PairedPhone* phoneOf(const QByteArray& authorization);
    void seen(phone::PairedPhone& caller);
    void savePhones();
    const platform::Database& db() const;
    QJsonObject entryJson(const phoneentries::Recorded& recorded) const;
    // The recorded entry of this phone that may still be changed; throws a refusal otherwise.
    phoneentries::Recorded changeable(const QString& clientId, const phone::PairedPhone& caller) const;
    void followChange(const LedgerChange& change);
    QStringList categoriesByUse();

    LedgerService& m_ledger;
    QString m_ledgerPath;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
    QPointer<QTcpServer> m_listener;
    phone::PairingCode m_code;
    phone::FailureLimit m_failures;
    std::vector<phone::PairedPhone> m_phones;

    // This month's figures, how often each category is used and every name in the ledger, kept in
    // step with the ledger's writes so that a phone's entry or look costs no pass over the ledger.
    struct Kept {
        budget::MonthSpending spending;
        QHash<QString, qint64> categoryUse;
        QSet<QString> names;
    };
    // What is kept, counted afresh when it fell out of step.
    const Kept& kept();
    Kept m_kept;
    bool m_keptStale = true;
    std::optional<platform::Database::ChangeStamp> m_seen;
};
