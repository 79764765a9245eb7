/*
 * Lays out, paints and builds the context menu for the project column of a matrix row. All
 * geometry derives from the row slot: the plate is the slot inset on every side, and the name and
 * streak lines form a stack centred vertically in it, so painting and the elision check share the
 * same rects. Category and tint are looked up in the config passed in, streak text comes from the
 * store. The menu's actions hold the store through a QPointer and the project by id, so they act
 * on the store as it is when triggered and do nothing once it is gone.
 */
#include "ui/matrix/projectcell.h"

#include "core/trevalinstore.h"
#include "ui/common/appearance.h"
#include "ui/common/destructiveconfirmation.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"
#include "ui/matrix/matrixstyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>

namespace {

// Inset of the plate from the row slot on every side.
constexpr qreal slotPadding = 5;
constexpr qreal plateRadius = 7;
// Horizontal inset of both text lines inside the plate.
constexpr qreal platePaddingX = 10;
// Gap between the name line and the streak line.
constexpr qreal lineSpacing = 3;

// Top of the name/streak stack, centred in the plate.
qreal stackTop(const QRectF &plate, const QFont &base)
{
    // Stack height is both fonts' line heights plus the gap; centring it, a 36-high plate with a
    // 30-high stack starts 3 below the plate's top.
    const qreal height = QFontMetricsF(ProjectCell::nameFont(base)).height() + lineSpacing
        + QFontMetricsF(ProjectCell::streakFont(base)).height();
    return plate.top() + (plate.height() - height) / 2;
}

// Deleting takes every day of the project with it, and nothing brings it back.
bool confirmProjectDeletion(QWidget *parent, const CopyTexts &texts, const QString &projectName)
{
    const CopyPlaceholders project { { QStringLiteral("project"), projectName } };
    // Falls back to the active window when no parent is given, so the confirmation still has a
    // window to belong to.
    return confirmDestructiveAction(parent ? parent : QApplication::activeWindow(),
        texts.text(QStringLiteral("project.delete.confirm.title"), project),
        texts.text(QStringLiteral("project.delete.confirm.message"), project),
        texts.text(QStringLiteral("project.delete")));
}

} // namespace

QFont ProjectCell::nameFont(const QFont &base)
{
    return MatrixStyle::font(base, 13, QFont::Medium);
}

QFont ProjectCell::streakFont(const QFont &base)
{
    return MatrixStyle::font(base, 9, QFont::Normal);
}

QRectF ProjectCell::plateRect(const QRectF &slot)
{
    // For the 215 x 46 slot this is a 205 x 36 plate starting 5 in from the slot's corner.
    return slot.adjusted(slotPadding, slotPadding, -slotPadding, -slotPadding);
}

QRectF ProjectCell::nameRect(const QRectF &slot, const QFont &base)
{
    const QRectF plate = plateRect(slot);
    // Plate width less 10 on each side, 185 for the standard slot; one name-font line high.
    return { plate.left() + platePaddingX, stackTop(plate, base), plate.width() - 2 * platePaddingX,
        QFontMetricsF(nameFont(base)).height() };
}

QRectF ProjectCell::streakRect(const QRectF &slot, const QFont &base)
{
    const QRectF name = nameRect(slot, base);
    // Same left edge and width as the name line, starting the gap below it, so the two lines stay
    // aligned within the centred stack.
    return { name.left(), name.bottom() + lineSpacing, name.width(),
        QFontMetricsF(streakFont(base)).height() };
}

std::optional<ProjectCategory>
ProjectCell::category(const TrackedProject &project, const TrevalinConfig &config)
{
    // No category set and an id absent from the config both yield nothing; otherwise the first
    // category with a matching id wins.
    if (!project.categoryID)
        return std::nullopt;
    for (const ProjectCategory &candidate : config.categories) {
        if (candidate.id == *project.categoryID)
            return candidate;
    }
    return std::nullopt;
}

TrevalinColor ProjectCell::plateTint(const TrackedProject &project, const TrevalinConfig &config)
{
    // The category's colour at 20% opacity; a project with no category, or one missing from the
    // config, gets a fixed colour.
    if (const std::optional<ProjectCategory> found = category(project, config))
        return resolveColor(found->color.rawValue).withOpacity(0.2);
    return resolveColor(QStringLiteral("#F2F2F7"));
}

QString ProjectCell::streakText(const TrevalinStore &store, const TrackedProject &project)
{
    // Reads the store's clock itself; a paint loop passes its own moment to the other overload.
    return streakText(store, project, store.now());
}

QString
ProjectCell::streakText(const TrevalinStore &store, const TrackedProject &project, const QDateTime &now)
{
    // English counts one day, and any other number of days.
    const int length = store.streakLength(project, now);
    // Only a length of exactly 1 takes the singular key, so 0 and 2 both use the plural key with
    // the count filled in.
    return store.texts().text(
        length == 1 ? QStringLiteral("project.streak.one") : QStringLiteral("project.streak"),
        { { QStringLiteral("count"), QString::number(length) } });
}

QString ProjectCell::renameAccessibleName(const CopyTexts &texts, const TrackedProject &project)
{
    return texts.text(QStringLiteral("project.rename.accessibility"),
        { { QStringLiteral("project"), project.name } });
}

bool ProjectCell::nameIsElided(const QRectF &slot, const QFont &base, const QString &name)
{
    // Measured against the same width paint elides to, so this is true exactly when paint would
    // cut the name.
    return QFontMetricsF(nameFont(base)).horizontalAdvance(name) > nameRect(slot, base).width();
}

void ProjectCell::paint(QPainter *painter, const QRectF &slot, const TrackedProject &project,
    const QString &streakText, bool editing, const TrevalinConfig &config, const QPalette &palette)
{
    const bool dark = isDarkAppearance(palette);
    // All fonts derive from the painter's current font, read before save so the caller's font is
    // the base.
    const QFont base = painter->font();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(plateRect(slot), plateRadius, plateRadius);
    // The tint is resolved for light or dark appearance as judged from the palette.
    painter->fillPath(plate, plateTint(project, config).resolved(dark));

    // While editing, the rename field covers the name line, so only the plate and the streak are
    // drawn.
    if (!editing) {
        const QRectF name = nameRect(slot, base);
        painter->setFont(nameFont(base));
        painter->setPen(MatrixStyle::primaryLabel(palette));
        // One line, cut at the end; drawn as plain text whatever it contains.
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(painter->font()).elidedText(project.name, Qt::ElideRight, name.width()));
    }
    const QRectF streak = streakRect(slot, base);
    painter->setFont(streakFont(base));
    painter->setPen(MatrixStyle::secondaryLabel(palette));
    painter->drawText(streak, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(painter->font()).elidedText(streakText, Qt::ElideRight, streak.width()));
    // Hands the painter back with the caller's font, pen and render hints.
    painter->restore();
}

void ProjectCell::populateContextMenu(QMenu *menu, TrevalinStore *store, const TrackedProject &project,
    const std::function<void()> &openHistory, const std::function<void()> &rename)
{
    if (rename) {
        QAction *renameAction
            = menu->addAction(menuText(store->texts().text(QStringLiteral("project.rename")) + u'\u2026'));
        renameAction->setObjectName(QStringLiteral("renameAction"));
        renameAction->setShortcut(QKeySequence(Qt::Key_F2));
        // Shown in the menu only: the window's F2 does the work elsewhere.
        renameAction->setShortcutContext(Qt::WidgetShortcut);
        // Every connection uses the menu as its context, so the handlers are dropped with the
        // menu.
        QObject::connect(renameAction, &QAction::triggered, menu, rename);
    }
    if (openHistory) {
        QAction *history = menu->addAction(menuText(store->texts().text(QStringLiteral("command.history"))));
        history->setObjectName(QStringLiteral("historyAction"));
        QObject::connect(history, &QAction::triggered, menu, openHistory);
        menu->addSeparator();
    }
    // The store is captured through a QPointer so a late trigger after the store is gone does
    // nothing, and the project by id so the store finds its current copy.
    const QPointer<TrevalinStore> target(store);
    const QUuid projectID = project.id;
    const QIcon checkmark = symbolIcon(QStringLiteral("checkmark"));
    // Every category action, including None and Clear, goes through this one guarded call.
    auto assign = [target, projectID](std::optional<QUuid> categoryID) {
        if (target)
            target->assignCategory(categoryID, projectID);
    };

    QMenu *categories = menu->addMenu(menuText(store->texts().text(QStringLiteral("category.set"))));
    QAction *none = categories->addAction(menuText(store->texts().text(QStringLiteral("category.none"))));
    // The check mark sits on the current choice: None when no category is set, else the category
    // with the matching id.
    if (!project.categoryID)
        none->setIcon(checkmark);
    QObject::connect(none, &QAction::triggered, menu, [assign] { assign(std::nullopt); });
    for (const ProjectCategory &category : store->config().categories) {
        QAction *item = categories->addAction(menuText(category.name));
        if (project.categoryID == category.id)
            item->setIcon(checkmark);
        const QUuid categoryID = category.id;
        QObject::connect(item, &QAction::triggered, menu, [assign, categoryID] { assign(categoryID); });
    }

    // Clear Category appears only when there is something to clear; it does the same as choosing
    // None.
    if (project.categoryID) {
        QAction *clear = menu->addAction(menuText(store->texts().text(QStringLiteral("category.clear"))));
        QObject::connect(clear, &QAction::triggered, menu, [assign] { assign(std::nullopt); });
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(menuText(store->texts().text(QStringLiteral("project.delete"))));
    // The name is copied now, so the confirmation shows the name the menu was opened with; the
    // owner is held through a QPointer and, if gone, the confirmation falls back to the active
    // window.
    const QString name = project.name;
    const QPointer<QWidget> owner = menu->parentWidget();
    QObject::connect(remove, &QAction::triggered, menu, [target, projectID, name, owner] {
        // The project is deleted only when the store still exists and the confirmation returns
        // true.
        if (target && confirmProjectDeletion(owner, target->texts(), name))
            target->deleteProject(projectID);
    });
}
