#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct TrevalinError;

// Every user-visible text, looked up by copy key, plus the onboarding pictures.

enum class TrevalinOnboardingGraphicKind { namedIcon, remoteImage };

struct TrevalinOnboardingGraphic
{
    TrevalinOnboardingGraphicKind kind = TrevalinOnboardingGraphicKind::namedIcon;
    QString value;
    friend bool operator==(const TrevalinOnboardingGraphic &, const TrevalinOnboardingGraphic &) = default;
};

struct TrevalinCopyCatalog
{
    qint64 version = 0;
    QString locale;
    QHash<QString, QString> strings;
    QHash<QString, TrevalinOnboardingGraphic> onboardingGraphics;
    friend bool operator==(const TrevalinCopyCatalog &, const TrevalinCopyCatalog &) = default;
};

// Placeholder name -> value, applied in list order.
using CopyPlaceholders = QList<std::pair<QString, QString>>;

// The complete English catalog built into the program (340 texts, the errors' own among them).
const TrevalinCopyCatalog &builtInCopyCatalog();

// Text of `key` from `strings`, else the built-in text, else the key itself,
// with every "{name}" replaced.
QString
copyText(const QString &key, const CopyPlaceholders &placeholders, const QHash<QString, QString> &strings);
QString copyText(const QString &key, const QHash<QString, QString> &strings);
// Convenience for the catalog in use.
QString
copyText(const QString &key, const TrevalinCopyCatalog &catalog, const CopyPlaceholders &placeholders = {});
// Built-in English text, for the few texts that never follow the active catalog.
QString builtInCopyText(const QString &key, const CopyPlaceholders &placeholders = {});
// An error's text, a wrapped error's included, in the words of `strings`, else the built-in ones.
QString copyText(const TrevalinError &error, const QHash<QString, QString> &strings);
