#pragma once

#include "platform/trevalinerror.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class CopyTexts;
class TrevalinDeviceSettings;

// The alert the window shows: a title from the copy catalog and a message,
// until the user dismisses it.
class ErrorNotice final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY errorChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY errorChanged)

public:
    // The title of every failed write.
    static inline const QString saveFailedKey = QStringLiteral("error.save.title");

    explicit ErrorNotice(const CopyTexts &texts, QObject *parent = nullptr);

    QString title() const { return m_title; }
    const std::optional<QString> &message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }

    // The title's copy key and the message; shown at once.
    void show(const QString &titleKey, const QString &message);
    // The error's text in the words of the catalog in use.
    void show(const QString &titleKey, const TrevalinError &error);
    // What start-up found, set before any view listens.
    void setStartUpNotice(const QString &title, const QString &message);
    void dismiss();

Q_SIGNALS:
    void errorChanged();

private:
    const CopyTexts &m_texts;
    QString m_title;
    std::optional<QString> m_message;
};

// Writes (an invalid value removes) a per-device setting. A failure is shown
// like a failed save and false returned; the settings keep the value for this run.
bool writeDeviceSetting(TrevalinDeviceSettings &settings, const QString &key, const QVariant &value,
    ErrorNotice &errors);
