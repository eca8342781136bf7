#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace syncing {

// One moment on the family's computers: the wall time in milliseconds, a counter for events within
// (or after) that millisecond, and the computer that made it. Ordered by all three, so two
// computers never make equal stamps and every computer sorts them alike.
struct HlcStamp {
    qint64 wallMs = 0;
    quint32 counter = 0;
    QString machine;

    bool isNull() const { return wallMs == 0 && counter == 0 && machine.isEmpty(); }
    // "000001765432100000-0000000003-笔记本": fixed-width numbers, so the text sorts as the stamp
    // does for one computer's name.
    QString toText() const;
    // Nothing for a text that toText did not make.
    static std::optional<HlcStamp> fromText(const QString& text);
};

bool operator<(const HlcStamp& a, const HlcStamp& b);
bool operator==(const HlcStamp& a, const HlcStamp& b);
inline bool operator!=(const HlcStamp& a, const HlcStamp& b) { return !(a == b); }
inline bool operator>(const HlcStamp& a, const HlcStamp& b) { return b < a; }

// A hybrid logical clock: stamps follow the wall clock while it moves on, and always follow every
// stamp seen before, so a computer whose clock is behind still writes after what it has read.
class HybridClock {
public:
    using WallClock = std::function<qint64()>;

    // `wall` gives milliseconds since the epoch; the system clock when empty.
    explicit HybridClock(QString machine, WallClock wall = {});

    // A stamp later than every stamp made or received before.
    HlcStamp now();
    // Carries on from a stamp read from another computer: the wall part becomes the latest of the
    // local wall and the latest seen, and the counter grows while the wall part stays. A stamp a year
    // ahead thus moves this clock on with it instead of making this computer's edits lose for a year.
    void receive(const HlcStamp& stamp);

    const HlcStamp& latest() const { return m_latest; }
    const QString& machine() const { return m_machine; }

private:
    void stepTo(qint64 wall, quint64 counter);

    QString m_machine;
    WallClock m_wall;
    HlcStamp m_latest;
};

} // namespace syncing
