// An entry typed on a phone at 200,000 entries: from the page's request (POST /api/entries over
// loopback) to its answer, by which time the entry is stored and the main window's grid and totals
// show it. The server answers on the window's event loop, so the answer also waits for the grid.
//
// Usage: bench_phone [--reps N] [ROWS]   (default: 20 repetitions at 200000 rows)
#include "benchsupport.h"

#include "ui_Unit1.h"
#include "Unit1.h"

#include "gui/tools/phonegroup.h"
#include "phone/phoneserver.h"
#include "Unit_mokuai.h"

#include <QAbstractItemModel>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

struct Answer {
    int status = 0;
    QJsonObject body;
};

Answer post(QNetworkAccessManager& network, quint16 port, const QString& path, const QJsonObject& body, const QString& token)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    return bench::runBenchmark("bench_phone [--reps N] [ROWS]", {20, {200000}}, 1, 100, [](const bench::RunSize& size) {
        const int rows = size.rows.front();
        const bench::LedgerFolder folder(rows);
        const bench::RunningProgram program(folder);
        auto* group = Form1->findChild<PhoneGroup*>();
        if (!group)
            throw std::runtime_error("no phone tab");
        PhoneServer& server = group->server();
        server.start(QHostAddress::LocalHost, 0);
        QNetworkAccessManager network;
        const Answer paired = post(network, server.servingPort(), QStringLiteral("/api/pair"),
                                   {{"code", server.pairingCode()}, {"name", QStringLiteral("测试手机")}}, {});
        const QString token = paired.body.value("token").toString();
        if (paired.status != 200 || token.isEmpty())
            throw std::runtime_error("pairing failed");

        std::vector<double> times;
        const int shownBefore = Form1->ui->DBGrid1->model()->rowCount();
        for (int i = 0; i < size.repetitions + 1; ++i) {
            const QJsonObject entry{{"id", QStringLiteral("bench-%1").arg(i, 6, 10, QLatin1Char('0'))},
                                    {"name", QStringLiteral("手机记账 %1").arg(i)},
                                    {"category", QStringLiteral("餐饮")},
                                    {"amount", QStringLiteral("35.50")},
                                    {"kind", QStringLiteral("支出")}};
            const bench::Clock::time_point start = bench::Clock::now();
            const Answer stored = post(network, server.servingPort(), QStringLiteral("/api/entries"), entry, token);
            const double elapsed = bench::millisecondsSince(start);
            if (stored.status != 201)
                throw std::runtime_error("entry refused: " + QJsonDocument(stored.body).toJson().toStdString());
            if (Form1->ui->DBGrid1->model()->rowCount() != shownBefore + i + 1)
                throw std::runtime_error("the grid does not show the phone's entry");
            if (i > 0) // the first one also makes the table beside the ledger
                times.push_back(elapsed);
        }
        program.checkNoBoxes("phone entries");
        // The window's own share of each answer, the full refresh that every write of the program ends
        // with, timed alone so that a slow figure can be told apart from a slow server.
        std::vector<double> refreshes;
        for (int i = 0; i < 5; ++i) {
            const bench::Clock::time_point start = bench::Clock::now();
            RefreshListAndTotals();
            refreshes.push_back(bench::millisecondsSince(start));
        }
        std::printf("full refresh alone: median %.3f ms\n", bench::summarise(refreshes).median);
        const bench::Summary summary = bench::summarise(times);
        std::printf("phone entry at %d rows: best %.3f ms, median %.3f ms\n", rows, summary.best, summary.median);
        std::printf("figure phone_entry_ms %.3f\n", summary.median);
    });
}
