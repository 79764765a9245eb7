/*
 * Holds the window's alert as a title plus an optional message. show looks the title up by copy
 * key and emits errorChanged, setStartUpNotice sets both fields silently, and dismiss clears only
 * the message. writeDeviceSetting sends a failed settings write into the same alert under the
 * save-failure title.
 */
#include "core/errornotice.h"

#include "copy/copytexts.h"
#include "platform/trevalindevicesettings.h"

// The title starts as the built-in save-failure title, so the title property has text before any
// show.
ErrorNotice::ErrorNotice(const CopyTexts &texts, QObject *parent)
    : QObject(parent), m_texts(texts), m_title(builtInCopyText(saveFailedKey))
{ }

void ErrorNotice::show(const QString &titleKey, const QString &message)
{
    m_title = m_texts.text(titleKey);
    m_message = message;
    Q_EMIT errorChanged();
}

void ErrorNotice::show(const QString &titleKey, const TrevalinError &error)
{
    show(titleKey, m_texts.text(error));
}

void ErrorNotice::setStartUpNotice(const QString &title, const QString &message)
{
    m_title = title;
    m_message = message;
}

void ErrorNotice::dismiss()
{
    // With no message this does nothing and emits nothing; the title is never cleared.
    if (!m_message)
        return;
    m_message.reset();
    Q_EMIT errorChanged();
}

bool writeDeviceSetting(TrevalinDeviceSettings &settings, const QString &key, const QVariant &value,
    ErrorNotice &errors)
{
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    // This reports on the setValue or remove just made, whichever branch ran.
    const TrevalinResult<void> written = settings.lastWriteResult();
    if (!written)
        errors.show(ErrorNotice::saveFailedKey, written.error());
    return written.ok();
}
