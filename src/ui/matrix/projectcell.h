#pragma once

#include "config/colorvalues.h"
#include "model/trevalindocument.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QPainter;
class QPalette;
class CopyTexts;
class TrevalinStore;

// The project column of a row: the name on a plate tinted by the category,
// the streak line, and the row's context menu. Painted by the rows view,
// which also hosts the rename field over the name line.
class ProjectCell final
{
public:
    static QFont nameFont(const QFont &base);
    static QFont streakFont(const QFont &base);
    // `slot` is the 215 x 46 column of the row.
    static QRectF plateRect(const QRectF &slot);
    static QRectF nameRect(const QRectF &slot, const QFont &base);
    static QRectF streakRect(const QRectF &slot, const QFont &base);

    static std::optional<ProjectCategory>
    category(const TrackedProject &project, const TrevalinConfig &config);
    static TrevalinColor plateTint(const TrackedProject &project, const TrevalinConfig &config);
    static QString streakText(const TrevalinStore &store, const TrackedProject &project);
    // Same, for a moment already read (a paint reads the clock once).
    static QString
    streakText(const TrevalinStore &store, const TrackedProject &project, const QDateTime &now);
    static QString renameAccessibleName(const CopyTexts &texts, const TrackedProject &project);
    // Whether the name does not fit its line and is shown cut short.
    static bool nameIsElided(const QRectF &slot, const QFont &base, const QString &name);

    static void paint(QPainter *painter, const QRectF &slot, const TrackedProject &project,
        const QString &streakText, bool editing, const TrevalinConfig &config, const QPalette &palette);

    // Rename Project…, History…, Set Category (with the current one checked),
    // Clear Category, Delete Project; the first two where a handler is given.
    static void populateContextMenu(QMenu *menu, TrevalinStore *store, const TrackedProject &project,
        const std::function<void()> &openHistory = {}, const std::function<void()> &rename = {});

    ProjectCell() = delete;
};
