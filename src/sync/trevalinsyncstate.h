#pragma once

#include "copy/trevalincopycatalog.h"
#include "platform/trevalinerror.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the storage settings show about sync.
class TrevalinSyncState
{
public:
    enum class Case { synced, unavailable, failed, conflict, localOnly, connecting };

    // `text`: a detail to show while in step, such as how many changes were overwritten.
    static TrevalinSyncState synced(const QDateTime &at, QString text = {})
    {
        return TrevalinSyncState(Case::synced, std::move(text), at);
    }
    // In step, with a detail that carries values (records that were not applied).
    static TrevalinSyncState synced(const QDateTime &at, TrevalinError detail)
    {
        TrevalinSyncState state(Case::synced, {}, at);
        state.m_error = std::move(detail);
        return state;
    }
    static TrevalinSyncState unavailable(const QString &text)
    {
        return TrevalinSyncState(Case::unavailable, text);
    }
    static TrevalinSyncState failed(const QString &text) { return TrevalinSyncState(Case::failed, text); }
    static TrevalinSyncState failed(TrevalinError error)
    {
        TrevalinSyncState state(Case::failed);
        state.m_error = std::move(error);
        return state;
    }
    static TrevalinSyncState conflict(const QString &text) { return TrevalinSyncState(Case::conflict, text); }
    static TrevalinSyncState localOnly() { return TrevalinSyncState(Case::localOnly); }
    static TrevalinSyncState connecting() { return TrevalinSyncState(Case::connecting); }

    Case kind() const { return m_case; }
    // Copy key of unavailable, failed and conflict; detail of synced.
    const QString &text() const { return m_text; }
    // Why it failed, when an error says so; a synced state's detail with values.
    const std::optional<TrevalinError> &error() const { return m_error; }
    // Time of synced.
    const QDateTime &date() const { return m_date; }

    friend bool operator==(const TrevalinSyncState &, const TrevalinSyncState &) = default;

private:
    explicit TrevalinSyncState(Case kind, QString text = {}, QDateTime date = {})
        : m_case(kind), m_text(std::move(text)), m_date(std::move(date))
    { }

    Case m_case = Case::localOnly;
    QString m_text;
    QDateTime m_date;
    std::optional<TrevalinError> m_error;
};

QString syncStatusTitle(const TrevalinSyncState &state, const TrevalinCopyCatalog &catalog);
std::optional<QString> syncStatusDetail(const TrevalinSyncState &state, const TrevalinCopyCatalog &catalog);
