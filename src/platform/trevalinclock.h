#pragma once

#include <QDateTime>

// The current time. Tests set it.
class TrevalinClock
{
public:
    virtual ~TrevalinClock() = default;
    virtual QDateTime now() const = 0;
    // The same instant as now(), for stamps: the local time's zone lookup is
    // most of what now() costs.
    virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public TrevalinClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 nowMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

class SettableClock final : public TrevalinClock
{
public:
    explicit SettableClock(QDateTime now = QDateTime::currentDateTime()) : m_now(std::move(now)) { }
    QDateTime now() const override { return m_now; }
    void setNow(QDateTime now) { m_now = std::move(now); }

private:
    QDateTime m_now;
};
