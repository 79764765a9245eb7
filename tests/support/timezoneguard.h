#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// Puts back the process's time zone (TZ, set or not) when it goes, so a test
// can switch zones without changing the next test's.
class TimeZoneGuard final
{
public:
    TimeZoneGuard() : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ")) { }
    // Switches to `zone` at once.
    explicit TimeZoneGuard(const QByteArray &zone) : TimeZoneGuard() { set(zone); }
    ~TimeZoneGuard()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    Q_DISABLE_COPY_MOVE(TimeZoneGuard)

    static void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_wasSet;
    QByteArray m_saved;
};
