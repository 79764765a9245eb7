#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

// A text whose words follow one or more counts ("1 day", "2 days"). `counts`
// names the placeholders that hold the numbers; `forms` is keyed by their
// plural categories in that order, joined by spaces ("one", "other one"), so
// a language with few and many forms adds keys, not a new format.
struct CopyPluralText
{
    QStringList counts;
    QHash<QString, QString> forms;
    friend bool operator==(const CopyPluralText &, const CopyPluralText &) = default;
};

struct TrevalinCopyCatalog
{
    qint64 version = 0;
    QString locale;
    QHash<QString, QString> strings;
    QHash<QString, TrevalinOnboardingGraphic> onboardingGraphics;
    // Plural forms by copy key; the key's entry in `strings` is the fallback.
    QHash<QString, CopyPluralText> plurals;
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
// Text of `key` in the catalog in use, in the plural form its counts call
// for: the catalog's own plural forms, else the built-in ones while the
// catalog keeps the built-in text, else the plain text.
QString
copyText(const QString &key, const TrevalinCopyCatalog &catalog, const CopyPlaceholders &placeholders = {});
// Built-in English text, for the few texts that never follow the active catalog.
QString builtInCopyText(const QString &key, const CopyPlaceholders &placeholders = {});
// An error's text, a wrapped error's included, in the words of `strings`, else the built-in ones.
QString copyText(const TrevalinError &error, const QHash<QString, QString> &strings);
