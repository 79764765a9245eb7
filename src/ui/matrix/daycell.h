#pragma once

#include "model/trevalindocument.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>

class QMenu;
class QPainter;
class QPalette;
class QRectF;
class CopyTexts;
class TrevalinStore;
struct TrevalinConfig;

// One square of the matrix: the 0/1 mark of a project on a day. Painted by
// the rows view; this class holds its drawing, texts and menu.
class DayCell final
{
public:
    // Identity of a cell: the project and the start of the local day.
    static CellSelection identity(const QUuid &projectID, const QDateTime &day);
    static bool hasNote(const TrevalinStore &store, const QUuid &projectID, const QDateTime &day);

    // What is drawn over a cell's mark.
    struct Marks
    {
        bool focused = false; // keyboard focus: a ring around the badge
        bool noted = false;   // the day has a note: a dot in the badge's corner
    };
    static void paint(QPainter *painter, const QRectF &rect, const QDateTime &day, DayMark mark, Marks marks,
        const TrevalinConfig &config, const QDateTime &now, const QPalette &palette);

    // How a day column looks behind its marks. It is the same in every row,
    // and working it out takes local-time conversions, so the rows view does
    // it once per column and paint.
    struct ColumnLook
    {
        QColor tint;
        QColor divider;
        qreal dividerWidth = 1;
    };
    static ColumnLook columnLook(const QDateTime &day, const TrevalinConfig &config, const QDateTime &now,
        const QPalette &palette);
    static void paint(QPainter *painter, const QRectF &rect, const ColumnLook &look, DayMark mark,
        Marks marks, const QPalette &palette);
    static constexpr qreal focusRingWidth = 2;
    // The note's dot over the badge's square (DayMarkBadge::square).
    static void paintNoteDot(QPainter *painter, const QRectF &badge, DayMark mark, bool dark);
    // The leading divider of a day column (also drawn by the open add row).
    static void paintDivider(QPainter *painter, const QRectF &rect, const QDateTime &day,
        const TrevalinConfig &config, const QDateTime &now, const QPalette &palette);

    static QString toolTip(const CopyTexts &texts, DayMark mark);
    static QString
    accessibleName(const CopyTexts &texts, const TrackedProject &project, const QDateTime &day);
    static QString accessibleValue(const CopyTexts &texts, DayMark mark, bool hasNote);
    static QString accessibleHint(const CopyTexts &texts);
    // The mark in words and the note, if any: read after the name. The
    // checked state says the same, but not every reader voices it on a cell.
    static QString accessibleDescription(const TrevalinStore &store, const QUuid &projectID,
        const QDateTime &day, DayMark mark);

    struct MenuActions
    {
        std::function<void()> toggle;
        std::function<void()> openNote;
    };
    // Toggle Day, Add/Edit Note and Reset Range to 0.
    static void populateContextMenu(QMenu *menu, TrevalinStore *store, const TrackedProject &project,
        const QDateTime &day, const MenuActions &actions);

    DayCell() = delete;
};
