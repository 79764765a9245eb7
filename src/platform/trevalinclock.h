#pragma once

#include <QDateTime>

// The current time. Tests set it.
class TrevalinClock
{
public:
    virtual ~TrevalinClock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public TrevalinClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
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
