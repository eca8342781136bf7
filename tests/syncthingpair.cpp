#include "syncthingpair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int startTimeoutMs = 30000;
constexpr int requestTimeoutMs = 15000;
constexpr int pollMs = 100;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Lets the event loop run for `ms`: the network replies arrive through it.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// `count` distinct loopback ports that were free a moment ago: all are held at once so that none
// is given twice, then released for the instances to take.
std::vector<quint16> freePorts(int count)
{
    std::vector<std::unique_ptr<QTcpServer>> servers;
    std::vector<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost, 0))
            fail(QStringLiteral("no free loopback port: ") + server->errorString());
        ports.push_back(server->serverPort());
        servers.push_back(std::move(server));
    }
    return ports;
}

QString randomKey()
{
    static const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString key;
    for (int i = 0; i < 32; ++i)
        key += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
    return key;
}

// The instance's environment: its own home, nothing that would send its traffic elsewhere, and no
// upgrade or default folder. STMONITORED tells Syncthing it already runs under its monitor, so it
// starts no monitor process of its own: the process started here is the one that syncs, and it dies
// with the test (a monitor killed alone would leave its child behind).
QProcessEnvironment childEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"all_proxy", "ALL_PROXY", "http_proxy", "HTTP_PROXY", "https_proxy",
                             "HTTPS_PROXY", "STGUIADDRESS", "STGUIAPIKEY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    env.insert(QStringLiteral("STMONITORED"), QStringLiteral("yes"));
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    return env;
}

QString tail(const QByteArray& text, int lines)
{
    QList<QByteArray> all = text.split('\n');
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return QString::fromUtf8(all.join('\n'));
}

} // namespace

// One Syncthing process with its home, its config and its REST API.
class SyncthingInstance {
public:
    SyncthingInstance(QString name, QString home, QString folder)
        : m_name(std::move(name)), m_home(std::move(home)), m_folder(std::move(folder))
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        if (!QDir().mkpath(m_home))
            fail(QStringLiteral("cannot make ") + m_home);
        generateKeys();
    }

    ~SyncthingInstance() { stop(); }

    const QString& name() const { return m_name; }
    const QString& deviceId() const { return m_deviceId; }
    const QString& folder() const { return m_folder; }
    quint16 listenPort() const { return m_listenPort; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

    void setPorts(quint16 gui, quint16 listen)
    {
        m_guiPort = gui;
        m_listenPort = listen;
    }

    // `redialS` is how long the instance waits before dialling the peer again after a failed dial.
    void writeConfig(const SyncthingInstance& peer, int redialS)
    {
        m_peerId = peer.deviceId();
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.setAutoFormatting(true);
        w.writeStartElement(QStringLiteral("configuration"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("36"));

        w.writeStartElement(QStringLiteral("folder"));
        w.writeAttribute(QStringLiteral("id"), SyncthingPair::folderId());
        w.writeAttribute(QStringLiteral("label"), SyncthingPair::folderId());
        w.writeAttribute(QStringLiteral("path"), m_folder);
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("sendreceive"));
        // The watcher brings a change within about a second; the short rescan catches anything
        // the watcher missed.
        w.writeAttribute(QStringLiteral("rescanIntervalS"), QStringLiteral("5"));
        w.writeAttribute(QStringLiteral("fsWatcherEnabled"), QStringLiteral("true"));
        w.writeAttribute(QStringLiteral("fsWatcherDelayS"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("ignorePerms"), QStringLiteral("true"));
        w.writeAttribute(QStringLiteral("autoNormalize"), QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("filesystemType"), QStringLiteral("basic"));
        for (const QString& id : {m_deviceId, peer.deviceId()}) {
            w.writeStartElement(QStringLiteral("device"));
            w.writeAttribute(QStringLiteral("id"), id);
            w.writeAttribute(QStringLiteral("introducedBy"), QString());
            w.writeEndElement();
        }
        // A nearly full disk on a test machine must not stop the sync.
        w.writeStartElement(QStringLiteral("minDiskFree"));
        w.writeAttribute(QStringLiteral("unit"), QStringLiteral("%"));
        w.writeCharacters(QStringLiteral("0"));
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("markerName"), QStringLiteral(".stfolder"));
        w.writeEndElement(); // folder

        writeDevice(w, m_deviceId, m_name, QStringLiteral("dynamic"));
        writeDevice(w, peer.deviceId(), peer.name(),
                    QStringLiteral("tcp://127.0.0.1:") + QString::number(peer.listenPort()));

        w.writeStartElement(QStringLiteral("gui"));
        w.writeAttribute(QStringLiteral("enabled"), QStringLiteral("true"));
        w.writeAttribute(QStringLiteral("tls"), QStringLiteral("false"));
        w.writeTextElement(QStringLiteral("address"), QStringLiteral("127.0.0.1:") + QString::number(m_guiPort));
        w.writeTextElement(QStringLiteral("apikey"), m_apiKey);
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("options"));
        const std::pair<const char*, QString> options[] = {
            {"listenAddress", QStringLiteral("tcp://127.0.0.1:") + QString::number(m_listenPort)},
            {"globalAnnounceEnabled", QStringLiteral("false")},
            {"localAnnounceEnabled", QStringLiteral("false")},
            {"relaysEnabled", QStringLiteral("false")},
            {"natEnabled", QStringLiteral("false")},
            {"stunKeepaliveStartS", QStringLiteral("0")},
            {"stunKeepaliveMinS", QStringLiteral("0")},
            {"announceLANAddresses", QStringLiteral("false")},
            {"startBrowser", QStringLiteral("false")},
            {"urAccepted", QStringLiteral("-1")},
            {"crashReportingEnabled", QStringLiteral("false")},
            {"autoUpgradeIntervalH", QStringLiteral("0")},
            {"reconnectionIntervalS", QString::number(redialS)},
            {"setLowPriority", QStringLiteral("false")},
        };
        for (const auto& [key, value] : options)
            w.writeTextElement(QString::fromLatin1(key), value);
        w.writeStartElement(QStringLiteral("minHomeDiskFree"));
        w.writeAttribute(QStringLiteral("unit"), QStringLiteral("%"));
        w.writeCharacters(QStringLiteral("0"));
        w.writeEndElement();
        w.writeEndElement(); // options

        w.writeEndElement(); // configuration
        QFile file(m_home + QStringLiteral("/config.xml"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(xml) != xml.size())
            fail(QStringLiteral("cannot write ") + file.fileName());
    }

    void start()
    {
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(childEnvironment(m_home));
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(outputPath(), QIODevice::Append);
        const pid_t parent = getpid();
        // Dies with the test process, even when that crashes or is killed by a time-out.
        m_process->setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
        });
        m_process->start(QStringLiteral("syncthing"),
                         {QStringLiteral("serve"), QStringLiteral("--home=") + m_home,
                          QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                          QStringLiteral("--no-default-folder"), QStringLiteral("--logflags=3")});
        if (!m_process->waitForStarted(startTimeoutMs))
            fail(QStringLiteral("syncthing did not start: ") + m_process->errorString());
    }

    void stop()
    {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }

    // Throws, with the output, when the process has ended.
    void checkRunning() const
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            fail(m_name + QStringLiteral(": syncthing is not running\n") + recentOutput());
    }

    // Waits until the API answers and the sync listener is up. Returns false when the listener
    // reports an error (its port was taken meanwhile): the caller starts again on other ports.
    bool waitReady(const QDeadlineTimer& deadline)
    {
        const QString listen = QStringLiteral("tcp://127.0.0.1:") + QString::number(m_listenPort);
        for (;;) {
            checkRunning();
            QJsonObject status;
            if (tryGet(QStringLiteral("/rest/system/status"), {}, status)) {
                const QJsonValue service = status.value(QStringLiteral("connectionServiceStatus"))
                                               .toObject().value(listen);
                if (service.isObject()) {
                    if (!service.toObject().value(QStringLiteral("error")).isNull())
                        return false;
                    return true;
                }
            }
            if (deadline.hasExpired())
                fail(m_name + QStringLiteral(": the REST API did not answer in time\n") + recentOutput());
            pause(pollMs);
        }
    }

    bool connectedToPeer()
    {
        const QJsonObject connections = get(QStringLiteral("/rest/system/connections"), {});
        return connections.value(QStringLiteral("connections")).toObject().value(m_peerId).toObject()
            .value(QStringLiteral("connected")).toBool();
    }

    QJsonObject folderStatus()
    {
        return get(QStringLiteral("/rest/db/status"), {{QStringLiteral("folder"), SyncthingPair::folderId()}});
    }

    QJsonObject peerCompletion()
    {
        return get(QStringLiteral("/rest/db/completion"),
                   {{QStringLiteral("folder"), SyncthingPair::folderId()},
                    {QStringLiteral("device"), m_peerId}});
    }

    // Scans the folder now; the call returns when the scan is done.
    void scan()
    {
        QByteArray body;
        const int status = request("POST", QStringLiteral("/rest/db/scan"),
                                   {{QStringLiteral("folder"), SyncthingPair::folderId()}}, body);
        if (status != 200)
            fail(m_name + QStringLiteral(": scan refused (") + QString::number(status) + QStringLiteral("): ")
                 + QString::fromUtf8(body) + QLatin1Char('\n') + recentOutput());
    }

    QByteArray output() const
    {
        QFile file(outputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString recentOutput() const { return tail(output(), 40); }

private:
    QString outputPath() const { return m_home + QStringLiteral("/output.log"); }

    static void writeDevice(QXmlStreamWriter& w, const QString& id, const QString& name, const QString& address)
    {
        w.writeStartElement(QStringLiteral("device"));
        w.writeAttribute(QStringLiteral("id"), id);
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeAttribute(QStringLiteral("compression"), QStringLiteral("metadata"));
        w.writeAttribute(QStringLiteral("introducer"), QStringLiteral("false"));
        w.writeAttribute(QStringLiteral("introducedBy"), QString());
        w.writeTextElement(QStringLiteral("address"), address);
        w.writeTextElement(QStringLiteral("autoAcceptFolders"), QStringLiteral("false"));
        w.writeEndElement();
    }

    // `syncthing generate` makes the keys (and a config the fixture then replaces); the device id
    // is the one it prints.
    void generateKeys()
    {
        QProcess generate;
        generate.setProcessEnvironment(childEnvironment(m_home));
        generate.setProcessChannelMode(QProcess::MergedChannels);
        generate.start(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + m_home,
                                                     QStringLiteral("--no-default-folder")});
        if (!generate.waitForStarted(startTimeoutMs))
            fail(QStringLiteral("syncthing cannot be run (scripts/setup.sh installs it): ")
                 + generate.errorString());
        if (!generate.waitForFinished(startTimeoutMs) || generate.exitStatus() != QProcess::NormalExit
            || generate.exitCode() != 0)
            fail(QStringLiteral("syncthing generate failed:\n") + QString::fromUtf8(generate.readAll()));
        const QString printed = QString::fromUtf8(generate.readAll());
        static const QRegularExpression idPattern(QStringLiteral("Device ID:\\s*([A-Z0-9]{7}(?:-[A-Z0-9]{7}){7})"));
        const QRegularExpressionMatch match = idPattern.match(printed);
        if (!match.hasMatch())
            fail(QStringLiteral("syncthing generate printed no device id:\n") + printed);
        m_deviceId = match.captured(1);
        m_apiKey = randomKey();
    }

    QJsonObject get(const QString& path, const QList<std::pair<QString, QString>>& query)
    {
        QJsonObject result;
        if (!tryGet(path, query, result))
            fail(m_name + QStringLiteral(": GET ") + path + QStringLiteral(" failed\n") + recentOutput());
        return result;
    }

    bool tryGet(const QString& path, const QList<std::pair<QString, QString>>& query, QJsonObject& result)
    {
        QByteArray body;
        if (request("GET", path, query, body) != 200)
            return false;
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject())
            return false;
        result = document.object();
        return true;
    }

    // The HTTP status of one call of the REST API, 0 when none came (not listening yet, time-out).
    int request(const QByteArray& verb, const QString& path, const QList<std::pair<QString, QString>>& query,
                QByteArray& body)
    {
        QUrl url(QStringLiteral("http://127.0.0.1:") + QString::number(m_guiPort) + path);
        QUrlQuery urlQuery;
        for (const auto& [key, value] : query)
            urlQuery.addQueryItem(key, value);
        url.setQuery(urlQuery);
        QNetworkRequest req(url);
        req.setRawHeader("X-API-Key", m_apiKey.toLatin1());
        req.setTransferTimeout(requestTimeoutMs);
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(req, verb));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        body = reply->readAll();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QString m_name;
    QString m_home;
    QString m_folder;
    QString m_deviceId;
    QString m_peerId;
    QString m_apiKey;
    quint16 m_guiPort = 0;
    quint16 m_listenPort = 0;
    QNetworkAccessManager m_network;
    std::unique_ptr<QProcess> m_process;
};

namespace {

// Makes `folder` and Syncthing's marker in it: without the marker Syncthing refuses a folder, in
// case it is an unmounted disk.
void prepareFolder(const QString& folder)
{
    if (!QDir().mkpath(folder + QStringLiteral("/.stfolder")))
        fail(QStringLiteral("cannot make ") + folder);
}

// Polls `done` until it holds; throws `what` with both instances' output after `timeoutMs`.
template <typename Done>
void pollUntil(int timeoutMs, const QString& what, SyncthingInstance& a, SyncthingInstance& b, Done done)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        a.checkRunning();
        b.checkRunning();
        if (done())
            return;
        if (deadline.hasExpired())
            fail(what + QStringLiteral(" within ") + QString::number(timeoutMs) + QStringLiteral(" ms\n")
                 + a.name() + QStringLiteral(":\n") + a.recentOutput() + QLatin1Char('\n') + b.name()
                 + QStringLiteral(":\n") + b.recentOutput());
        pause(pollMs);
    }
}

bool settled(const QJsonObject& status, const QJsonObject& completion)
{
    const auto number = [](const QJsonObject& o, const char* key) {
        return o.value(QString::fromLatin1(key)).toDouble(-1);
    };
    return status.value(QStringLiteral("state")).toString() == QStringLiteral("idle")
        && number(status, "needTotalItems") == 0 && number(status, "pullErrors") == 0
        && number(status, "localFiles") == number(status, "globalFiles")
        && number(status, "localBytes") == number(status, "globalBytes")
        && number(status, "localDeleted") == number(status, "globalDeleted")
        && number(completion, "completion") == 100 && number(completion, "needItems") == 0
        && number(completion, "needDeletes") == 0;
}

bool sameGlobalState(const QJsonObject& a, const QJsonObject& b)
{
    for (const char* key : {"globalFiles", "globalDirectories", "globalBytes", "globalDeleted"}) {
        const QString name = QString::fromLatin1(key);
        if (a.value(name) != b.value(name))
            return false;
    }
    return true;
}

} // namespace

SyncthingPair::SyncthingPair(const QString& folderA, const QString& folderB)
{
    if (!m_homes.isValid())
        fail(QStringLiteral("no temporary folder for the Syncthing homes"));
    prepareFolder(folderA);
    prepareFolder(folderB);
    m_a = std::make_unique<SyncthingInstance>(QStringLiteral("syncthing-a"), m_homes.filePath(QStringLiteral("a")),
                                              QDir(folderA).absolutePath());
    m_b = std::make_unique<SyncthingInstance>(QStringLiteral("syncthing-b"), m_homes.filePath(QStringLiteral("b")),
                                              QDir(folderB).absolutePath());
    // A port found free can be taken by another process before the instance binds it: then start
    // again on other ports.
    for (int attempt = 1;; ++attempt) {
        const std::vector<quint16> ports = freePorts(4);
        m_a->setPorts(ports[0], ports[1]);
        m_b->setPorts(ports[2], ports[3]);
        // Only B calls. When both dial at the same moment, Syncthing 1.19 handles the two new
        // connections one after the other and each Hello waits for the other side's, so the pair
        // stalls for the 20 s Hello time-out. A is started first: its one dial at start finds
        // nobody and it does not dial again for an hour; B, started once A listens, dials A at
        // once and again every second until connected.
        m_a->writeConfig(*m_b, 3600);
        m_b->writeConfig(*m_a, 1);
        const QDeadlineTimer deadline(startTimeoutMs);
        m_a->start();
        bool ready = m_a->waitReady(deadline);
        if (ready) {
            m_b->start();
            ready = m_b->waitReady(deadline);
        }
        if (ready)
            return;
        if (attempt == 3)
            fail(QStringLiteral("syncthing could not listen on a free loopback port\n") + output());
        m_a->stop();
        m_b->stop();
    }
}

SyncthingPair::~SyncthingPair() = default;

QString SyncthingPair::folderA() const { return m_a->folder(); }
QString SyncthingPair::folderB() const { return m_b->folder(); }
QString SyncthingPair::deviceIdA() const { return m_a->deviceId(); }
QString SyncthingPair::deviceIdB() const { return m_b->deviceId(); }
qint64 SyncthingPair::pidA() const { return m_a->pid(); }
qint64 SyncthingPair::pidB() const { return m_b->pid(); }

void SyncthingPair::waitConnected(int timeoutMs) const
{
    pollUntil(timeoutMs, QStringLiteral("the instances did not connect"), *m_a, *m_b,
              [this] { return m_a->connectedToPeer() && m_b->connectedToPeer(); });
}

void SyncthingPair::waitInSync(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    m_a->scan();
    m_b->scan();
    const int left = std::max(0, timeoutMs - int(clock.elapsed()));
    pollUntil(left, QStringLiteral("the folders did not come in sync"), *m_a, *m_b, [this] {
        const QJsonObject statusA = m_a->folderStatus();
        const QJsonObject statusB = m_b->folderStatus();
        return settled(statusA, m_a->peerCompletion()) && settled(statusB, m_b->peerCompletion())
            && sameGlobalState(statusA, statusB);
    });
}

QString SyncthingPair::output() const
{
    return QStringLiteral("== ") + m_a->name() + QStringLiteral(" ==\n") + QString::fromUtf8(m_a->output())
        + QStringLiteral("== ") + m_b->name() + QStringLiteral(" ==\n") + QString::fromUtf8(m_b->output());
}
