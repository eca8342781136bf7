/*
 * Runs a phone bookkeeping page through a PhoneServer and controls it from this tab: the checkbox
 * starts or stops serving on the chosen home address and port, and every change is saved with
 * phone::writePhoneSettings under the ledger path. refill writes the state text, the page link
 * carrying the current pairing code and its QR code; fillPhones lists the paired phones. The
 * server's entryStored signal refreshes the main grid and reports the entry, and phonesChanged
 * redraws both the list and the QR code. A 15-second timer calls refill, which redraws the QR code
 * only when the link has changed.
 */
#include "gui/tools/phonegroup.h"

#include "gui/listtable.h"
#include "gui/tools/toolcontrols.h"
#include "phone/phoneaccess.h"
#include "phone/phoneserver.h"
#include "phone/phonesettings.h"
#include "phone/qrcode.h"

#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

#include <utility>

namespace {

// Column indexes of the paired phone table.
enum Column { Name, Member, LastSeen, ColumnCount };

// Target side of the QR image; the label that shows it is 176 pixels wide.
constexpr int kQrPixels = 168;

// The QR code drawn module by module, with the quiet zone of four modules that readers need.
QPixmap qrPixmap(const QString& text)
{
    const phone::QrCode code = phone::qrCode(text.toUtf8());
    // Four quiet modules on each side; a 25-module code gives a side of 33.
    const int side = code.size + 8;
    QImage image(side, side, QImage::Format_Mono);
    // In this mono image index 0 is white and index 1 black, so filling with 0 leaves a white
    // background and quiet zone.
    image.fill(0);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.at(x, y))
                image.setPixel(x + 4, y + 4, 1);
    // Whole pixels per module keep every module the same size, which a camera reads best.
    const int scale = std::max(1, kQrPixels / side);
    // Example: side 33 gives scale 168 / 33 = 5 and a 165-pixel image; a side above 168 keeps
    // scale 1. FastTransformation copies pixels without smoothing, so module edges stay sharp.
    return QPixmap::fromImage(image.scaled(side * scale, side * scale, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QString seenText(const QDateTime& when)
{
    // An invalid time, for a phone not yet seen, shows as (尚无).
    return when.isValid() ? platform::dateText(when.date()) + u' ' + platform::timeText(when.time()) : QStringLiteral("(尚无)");
}

} // namespace

// The server is built from m_ledgerPath, so that member must be declared ahead of m_server.
PhoneGroup::PhoneGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("手机记账"), parent)
    , m_ledgerPath(platform::programFolder() + QStringLiteral("data.mdb"))
    , m_hooks(std::move(hooks))
    , m_server(new PhoneServer(ledger, m_ledgerPath, this))
    , m_enabled(new QCheckBox(QStringLiteral("允许手机记账"), this))
    , m_port(new QLineEdit(this))
    , m_address(new QComboBox(this))
    , m_state(new QLabel(this))
    , m_link(new QLabel(this))
    , m_qr(new QLabel(this))
    , m_newCode(namedButton(QStringLiteral("新配对码"), "ButtonPhoneNewCode", {8, 124, 90, 25}, this))
    , m_phones(new QTableWidget(0, ColumnCount, this))
    , m_unpair(namedButton(QStringLiteral("取消配对"), "ButtonPhoneUnpair", {8, 272, 90, 25}, this))
{
    setObjectName(QStringLiteral("phoneGroup"));
    m_enabled->setObjectName(QStringLiteral("CheckPhoneEnabled"));
    m_enabled->setGeometry(8, 20, 130, 22);
    m_enabled->setAccessibleDescription(QStringLiteral("在家庭网络中提供记账网页, 手机扫描二维码配对后即可记账"));
    m_port->setObjectName(QStringLiteral("EditPhonePort"));
    m_port->setGeometry(184, 20, 64, 22);
    labelFor(m_port, QStringLiteral("端口"), {148, 23, 34, 18}, this);
    m_address->setObjectName(QStringLiteral("ComboPhoneAddress"));
    m_address->setGeometry(350, 20, 196, 22);
    labelFor(m_address, QStringLiteral("家庭网络地址"), {258, 23, 90, 18}, this);
    m_address->setAccessibleDescription(QStringLiteral("手机通过这个地址打开记账网页"));

    m_state->setObjectName(QStringLiteral("LabelPhoneState"));
    m_state->setGeometry(8, 50, 540, 36);
    m_state->setWordWrap(true);
    m_link->setObjectName(QStringLiteral("LabelPhoneLink"));
    m_link->setGeometry(8, 88, 540, 32);
    m_link->setWordWrap(true);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_newCode->setAccessibleDescription(QStringLiteral("换一个配对码; 旧的配对码不再有效"));
    auto* codeNote = new QLabel(QStringLiteral("配对码 10 分钟内有效, 只能配对一部手机; 看到二维码的人都能配对, 请只给家人扫描"), this);
    codeNote->setGeometry(106, 124, 440, 36);
    codeNote->setWordWrap(true);

    m_qr->setObjectName(QStringLiteral("LabelPhoneQr"));
    m_qr->setGeometry(560, 16, 176, 176);
    m_qr->setAlignment(Qt::AlignCenter);
    auto* qrNote = new QLabel(QStringLiteral("用手机扫描二维码打开记账网页; 手机须与电脑在同一个家庭网络中"), this);
    qrNote->setGeometry(560, 196, 176, 54);
    qrNote->setWordWrap(true);
    qrNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_phones->setObjectName(QStringLiteral("TablePhones"));
    m_phones->setAccessibleName(QStringLiteral("已配对的手机"));
    setUpListTable(m_phones, {QStringLiteral("手机"), QStringLiteral("成员"), QStringLiteral("最后连接")}, {170, 120, 160});
    m_phones->setGeometry(8, 164, 540, 102);
    m_unpair->setAccessibleDescription(QStringLiteral("选中的手机不能再记账, 需要重新扫描二维码配对"));

    const phone::PhoneSettings settings = phone::readPhoneSettings(m_ledgerPath);
    m_port->setText(QString::number(settings.port));
    // The saved address is selected again only if it is still among the home addresses; otherwise
    // the first address stays current.
    fillAddresses(settings.address);

    platform::bindHandler(m_enabled, &QCheckBox::clicked, this, &PhoneGroup::enabledClick);
    platform::bindHandler(m_port, &QLineEdit::editingFinished, this, &PhoneGroup::portEdited);
    platform::bindHandler(m_address, &QComboBox::activated, this, &PhoneGroup::addressChosen);
    platform::bindHandler(m_newCode, &QPushButton::clicked, this, &PhoneGroup::newCodeClick);
    platform::bindHandler(m_unpair, &QPushButton::clicked, this, &PhoneGroup::unpairClick);
    // Shown as the program's own writes are: the list and totals read again (from the kept rows,
    // which followed the write), then panel 4 says what came. A row being edited in the grid keeps
    // what is typed in it; its save reads the list again anyway.
    connect(m_server, &PhoneServer::entryStored, this, [this](const QString& text) {
        const platform::Dataset* rows = m_hooks.shownRows;
        const bool editing = rows
                             && (rows->state() == platform::Dataset::State::Edit || rows->state() == platform::Dataset::State::Insert);
        // Without a shownRows hook the grid always refreshes; with one, it waits while a row is in
        // Edit or Insert state.
        if (m_hooks.refresh && !editing)
            platform::runGuarded(m_hooks.refresh);
        if (m_hooks.report)
            m_hooks.report(text);
    });
    // A code used by a pairing, or run out, gives way to a new one in the QR code.
    connect(m_server, &PhoneServer::phonesChanged, this, [this] {
        platform::runGuarded([this] {
            // The paired list changes, and so may the code, so both the table and the QR code are
            // redrawn.
            fillPhones();
            refill();
        });
    });
    auto* codeTimer = new QTimer(this);
    codeTimer->setInterval(15 * 1000);
    // Lets an expired or used pairing code show up even when no signal arrived; refill returns
    // early when the link is unchanged.
    connect(codeTimer, &QTimer::timeout, this, [this] { platform::runGuarded([this] { refill(); }); });
    codeTimer->start();

    // Serving again after a restart is what the saved switch asks; a port taken meanwhile leaves
    // the switch off with the reason shown in the tab instead of a box at start.
    if (settings.enabled) {
        m_enabled->setChecked(true);
        try {
            serve();
        } catch (const platform::Error& error) {
            m_enabled->setChecked(false);
            m_state->setText(error.message());
        }
    }
    // Runs whether serving started or not, so the state, link and phone list reflect the outcome.
    refill();
    fillPhones();
}

PhoneGroup::~PhoneGroup() = default;

void PhoneGroup::fillAddresses(const QString& chosen)
{
    m_address->clear();
    // When no home address is found the combo stays empty and chosenAddress falls back to the
    // local host.
    for (const QHostAddress& address : phone::homeAddresses())
        m_address->addItem(address.toString());
    // The chosen address is reselected only if it is still listed.
    if (const int at = m_address->findText(chosen); at >= 0)
        m_address->setCurrentIndex(at);
}

void PhoneGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // A computer that joined the home network after the start finds its address when the tab is
    // opened; while serving, the address stays the one the QR code shows.
    if (!event->spontaneous() && !m_server->isServing()) {
        platform::runGuarded([this] {
            // Keeps the current pick when it is still present.
            fillAddresses(m_address->currentText());
            refill();
        });
    }
}

QHostAddress PhoneGroup::chosenAddress() const
{
    // Without a home network address only the computer itself is served.
    return m_address->count() == 0 ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(m_address->currentText());
}

QString PhoneGroup::pageAddress() const
{
    if (!m_server->isServing())
        return {};
    const QHostAddress address = chosenAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    // Uses the port actually served, not the text in the port field.
    return QStringLiteral("http://") + host + u':' + QString::number(m_server->servingPort()) + u'/';
}

void PhoneGroup::serve()
{
    const QString refusal = phone::refusalOfPort(m_port->text());
    // A refused port text throws before the server is started.
    if (!refusal.isEmpty())
        throw platform::Error(refusal);
    m_server->start(chosenAddress(), quint16(m_port->text().trimmed().toUInt()));
    // Every start comes with a fresh pairing code.
    m_server->renewPairingCode();
}

void PhoneGroup::saveSettings()
{
    phone::PhoneSettings settings;
    settings.enabled = m_enabled->isChecked();
    // A refused port is not saved; the port keeps the value a default PhoneSettings holds.
    if (phone::refusalOfPort(m_port->text()).isEmpty())
        settings.port = quint16(m_port->text().trimmed().toUInt());
    settings.address = m_address->currentText();
    phone::writePhoneSettings(m_ledgerPath, settings);
}

void PhoneGroup::enabledClick()
{
    if (m_enabled->isChecked()) {
        // portEdited and addressChosen also call this while serving, so serve here restarts with
        // the new address or port.
        try {
            serve();
        } catch (...) {
            // On any failure the box is unchecked and the state redrawn, then the error goes on to
            // the caller; settings are not saved then.
            m_enabled->setChecked(false);
            refill();
            throw;
        }
    } else {
        m_server->stop();
    }
    saveSettings();
    refill();
    if (m_hooks.report)
        m_hooks.report(m_server->isServing() ? QStringLiteral("手机记账已开启") : QStringLiteral("手机记账已关闭"));
}

void PhoneGroup::portEdited()
{
    // A refused port puts the saved port back into the field, then throws the reason.
    const QString refusal = phone::refusalOfPort(m_port->text());
    if (!refusal.isEmpty()) {
        m_port->setText(QString::number(phone::readPhoneSettings(m_ledgerPath).port));
        throw platform::Error(refusal);
    }
    // Example: serving on 8080 and typing 8081 restarts the server; typing 8080 again only saves
    // the settings.
    if (m_server->isServing() && m_server->servingPort() != m_port->text().trimmed().toUInt())
        enabledClick();
    else
        saveSettings();
}

void PhoneGroup::addressChosen()
{
    // While serving, a new address needs a restart, since the server is started with it.
    if (m_server->isServing())
        enabledClick();
    else
        saveSettings();
}

void PhoneGroup::newCodeClick()
{
    // The button is enabled only while serving; the new code changes the link, so refill draws a
    // new QR code.
    m_server->renewPairingCode();
    refill();
}

void PhoneGroup::unpairClick()
{
    const int row = m_phones->currentRow();
    const std::vector<phone::PairedPhone>& phones = m_server->phones();
    // Table rows follow m_server->phones() in order, as fillPhones writes them, so the row index
    // picks the same phone; no selection gives -1.
    if (row < 0 || row >= int(phones.size()))
        throw platform::Error(QStringLiteral("请先选中要取消配对的手机"));
    // The name is copied before unpair because phones refers to the server's own list.
    const QString name = phones[std::size_t(row)].name;
    m_server->unpair(phones[std::size_t(row)].id);
    if (m_hooks.report)
        m_hooks.report(QStringLiteral("已取消配对: ") + name);
}

void PhoneGroup::refill()
{
    const bool serving = m_server->isServing();
    QString state;
    // A missing home address is reported first, whether serving or not.
    if (m_address->count() == 0)
        state = QStringLiteral("没有找到家庭网络地址: 只有这台电脑自己能打开记账网页");
    else if (!serving)
        state = QStringLiteral("手机记账未开启: 打开 \"允许手机记账\" 后, 家里的手机扫描二维码即可记账");
    else
        state = QStringLiteral("手机记账已开启: 用手机扫描右边的二维码");
    m_state->setText(state);
    m_address->setEnabled(m_address->count() > 0);
    // A new pairing code only makes sense while serving.
    m_newCode->setEnabled(serving);

    if (serving) {
        const QString link = pageAddress() + QStringLiteral("#code=") + m_server->pairingCode();
        // The state, address and button above are already updated; only the QR drawing is skipped
        // when nothing changed.
        if (link == m_link->text())
            return;
        m_link->setText(link);
        m_qr->setPixmap(qrPixmap(link));
        m_qr->setAccessibleName(QStringLiteral("二维码: ") + link);
    } else {
        // When not serving, the link and QR code are cleared, so no old code stays visible.
        m_link->setText(QString());
        m_qr->clear();
        m_qr->setAccessibleName(QStringLiteral("二维码"));
    }
}

void PhoneGroup::fillPhones()
{
    const std::vector<phone::PairedPhone>& phones = m_server->phones();
    // Rows are rebuilt from the server's list each time, in its order.
    m_phones->setRowCount(int(phones.size()));
    for (int row = 0; row < int(phones.size()); ++row) {
        const phone::PairedPhone& phone = phones[std::size_t(row)];
        m_phones->setItem(row, Name, listCell(phone.name));
        m_phones->setItem(row, Member, listCell(members::shownName(phone.member)));
        m_phones->setItem(row, LastSeen, listCell(seenText(phone.lastSeen)));
    }
    // Unpairing is possible only while at least one phone is paired.
    m_unpair->setEnabled(!phones.empty());
}
