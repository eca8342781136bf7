/*
 * Gives stamps a fixed-width text form and an order, and runs the clock that issues and merges
 * them. toText pads the wall time to 18 digits and the counter to 10, and fromText checks the
 * dashes at those fixed places before parsing. HybridClock keeps m_latest as the last stamp made
 * or merged; now and receive both read the wall clock and go through stepTo, the only writer of
 * m_latest after the constructor.
 */
#include "sync/hlc.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <tuple>

namespace syncing {

namespace {
// Fixed widths put the dashes at positions 18 and 29; ten digits hold every quint32 counter, up to
// 4294967295.
constexpr int wallDigits = 18;
constexpr int counterDigits = 10;
} // namespace

QString HlcStamp::toText() const
{
    return QStringLiteral("%1-%2-%3")
        .arg(wallMs, wallDigits, 10, QLatin1Char('0'))
        .arg(counter, counterDigits, 10, QLatin1Char('0'))
        .arg(machine);
}

std::optional<HlcStamp> HlcStamp::fromText(const QString& text)
{
    // The computer's name may hold '-', so only the two fixed-width numbers are split off.
    if (text.size() < wallDigits + counterDigits + 3 || text.at(wallDigits) != QLatin1Char('-')
        || text.at(wallDigits + 1 + counterDigits) != QLatin1Char('-'))
        return std::nullopt;
    // Each character is checked first, because the number parsers would accept a sign, which the
    // fixed width does not allow.
    const auto digitsOnly = [](QStringView part) {
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    const QStringView wallText = QStringView(text).left(wallDigits);
    const QStringView counterText = QStringView(text).mid(wallDigits + 1, counterDigits);
    if (!digitsOnly(wallText) || !digitsOnly(counterText))
        return std::nullopt;
    bool wallOk = false;
    bool counterOk = false;
    HlcStamp stamp;
    stamp.wallMs = wallText.toLongLong(&wallOk);
    stamp.counter = counterText.toUInt(&counterOk);
    // The name starts at position 30, after both numbers and both dashes.
    stamp.machine = text.mid(wallDigits + counterDigits + 2);
    if (!wallOk || !counterOk || stamp.machine.isEmpty())
        return std::nullopt;
    return stamp;
}

bool operator<(const HlcStamp& a, const HlcStamp& b)
{
    // Wall time decides first, then the counter, then the machine name, so stamps alike in both
    // numbers still order by computer.
    return std::tie(a.wallMs, a.counter, a.machine) < std::tie(b.wallMs, b.counter, b.machine);
}

bool operator==(const HlcStamp& a, const HlcStamp& b)
{
    return a.wallMs == b.wallMs && a.counter == b.counter && a.machine == b.machine;
}

// An empty WallClock becomes the system clock, so m_wall is always callable; m_latest starts at
// wall 0, counter 0, with this machine's name.
HybridClock::HybridClock(QString machine, WallClock wall)
    : m_machine(std::move(machine)),
      m_wall(wall ? std::move(wall) : WallClock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    m_latest.machine = m_machine;
}

void HybridClock::stepTo(qint64 wall, quint64 counter)
{
    if (counter > std::numeric_limits<quint32>::max()) {
        // Four billion events in one millisecond cannot happen by hand; step the wall part rather
        // than wrap the counter back below stamps already made.
        ++wall;
        // Wall 500 with counter 4294967296 becomes wall 501, counter 0, still after the stamp
        // (500, 4294967295).
        counter = 0;
    }
    m_latest.wallMs = wall;
    m_latest.counter = static_cast<quint32>(counter);
    m_latest.machine = m_machine;
}

HlcStamp HybridClock::now()
{
    const qint64 wall = m_wall();
    // A wall clock ahead starts its millisecond at counter 0; otherwise, the same millisecond or a
    // clock set back, the wall part stays and the counter rises: latest (1000, 3) with wall 990
    // gives (1000, 4).
    if (wall > m_latest.wallMs)
        stepTo(wall, 0);
    else
        stepTo(m_latest.wallMs, quint64(m_latest.counter) + 1);
    return m_latest;
}

void HybridClock::receive(const HlcStamp& stamp)
{
    const qint64 wall = m_wall();
    // The wall part becomes the largest of the three; the counter goes on from whichever stamp
    // reached it, and restarts at 0 when only the local wall clock did.
    const qint64 top = std::max({m_latest.wallMs, stamp.wallMs, wall});
    quint64 counter = 0;
    // Latest (1000, 2), received (1000, 5), wall 900: both reach 1000, so the result is (1000, 6).
    if (top == m_latest.wallMs && top == stamp.wallMs)
        counter = quint64(std::max(m_latest.counter, stamp.counter)) + 1;
    else if (top == m_latest.wallMs)
        counter = quint64(m_latest.counter) + 1;
    else if (top == stamp.wallMs)
        counter = quint64(stamp.counter) + 1;
    // stepTo writes this clock's own machine name, never the received stamp's.
    stepTo(top, counter);
}

} // namespace syncing
