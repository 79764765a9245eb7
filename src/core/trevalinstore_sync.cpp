// Taking in the state merged from the sync folder.
#include "core/trevalinstore.h"

#include "calendar/calendarwindow.h"
#include "sync/syncfields.h"

// Builds the merged configuration first; if that fails, the error is shown and returned before any
// state changes. Otherwise the document's projects are replaced wholesale and the configuration is
// republished only when it differs. In read-only sync nothing is written and success is returned.
TrevalinResult<void> TrevalinStore::adoptSyncedState(const SyncedState &state)
{
    const QString syncFailedKey = QStringLiteral("error.sync.title");
    TrevalinResult<TrevalinConfig> config = configurationWith(m_config, state);
    if (!config) {
        m_errors->show(syncFailedKey, config.error());
        return config.error();
    }
    TrevalinConfig merged = std::move(config).value();
    normalizeCalendar(merged.calendar, now());
    const bool configChanged = !(merged == m_config);
    m_config = std::move(merged);
    m_document = TrevalinDocument { m_config.categories, state.projects };
    m_selection->dropIfProjectGone();
    if (configChanged)
        publishConfig();
    publishDocument();
    if (m_sync->isReadOnly())
        return {};
    const TrevalinResult<void> written = m_files->saveMerged(m_document, m_config);
    if (!written)
        m_errors->show(syncFailedKey, written.error());
    return written;
}

bool TrevalinStore::hasLocalCustomization() const
{
    // Any project, any category or finished onboarding counts; otherwise only statuses, colours or
    // calendar that differ from the defaults do.
    if (!m_document.projects.isEmpty() || !m_config.categories.isEmpty()
        || m_config.onboardingCompleted == true)
        return true;
    const TrevalinConfig defaults = defaultConfiguration(m_config.storage.dataFilePath);
    return m_config.statuses != defaults.statuses || m_config.colors != defaults.colors
        || m_config.calendar != defaults.calendar;
}
