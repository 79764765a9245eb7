#pragma once

#include "model/trevalindocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What `list` and `show` print, as text for people and as JSON for scripts.
// The JSON is versioned ({"version": 1, ...}); its keys are sorted, days are
// day keys, a mark is 0 or 1 and a missing note or category is absent.

struct ListedProject
{
    QUuid id;
    QString name;
    std::optional<QString> category;
    int streak = 0;
};

struct ShownDay
{
    QString day;
    DayMark mark = DayMark::zero;
    QString note;
};

struct ShownProject
{
    QUuid id;
    QString name;
    std::optional<QString> category;
    QList<ShownDay> days; // chronological
};

QByteArray listText(const QList<ListedProject> &projects);
// One name a line; a line break in a name is written as \n.
QByteArray listNames(const QList<ListedProject> &projects);
QByteArray listJson(const QList<ListedProject> &projects, const QString &today);
QByteArray showText(const QList<ShownProject> &projects);
QByteArray showJson(const QList<ShownProject> &projects, const QString &from, const QString &to);
