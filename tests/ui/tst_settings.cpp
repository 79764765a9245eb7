/*
 * Drives the settings window widget by widget and checks each change both in the store's
 * configuration and in the configuration read back from disk. Every test builds a SettingsFixture
 * over a temporary folder, starts a store on the default or a given configuration, and opens a
 * TrevalinSettingsView over that store. Widgets are found by object name through child. Choosers
 * that would block are replaced by injected functions: the static colour chooser, the storage
 * tab's folder chooser, the file reveal and the URL handlers. initTestCase switches QStandardPaths
 * to test mode before any test runs, and cleanup clears the static colour chooser after each test,
 * because a chooser installed by one test can capture that test's locals by reference.
 */
#include "config/colorvalues.h"
#include "copy/trevalinwebsite.h"
#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "platform/filereveal.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "support/core/storefixture.h"
#include "support/urlrecorder.h"
#include "sync/syncrecord.h"
#include "ui/markupcatalog.h"
#include "ui/settings/calendarsettingstab.h"
#include "ui/settings/categoriessettingstab.h"
#include "ui/settings/colorpickerbutton.h"
#include "ui/settings/colorswatchbutton.h"
#include "ui/settings/daycountstepper.h"
#include "ui/settings/daymarklegenditem.h"
#include "ui/settings/holidaylisttext.h"
#include "ui/settings/pathlabel.h"
#include "ui/settings/storagesettingstab.h"
#include "ui/settings/trevalinsettingsview.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// A store on a temporary folder that can also start on a given configuration.
struct SettingsFixture : StoreFixture
{
    using StoreFixture::start;

    // Starts on the given configuration, saving to the folder.
    std::unique_ptr<TrevalinStore> start(const TrevalinConfig &config) const
    {
        // The app folder is created before the store is built, so the store has a folder to write
        // its configuration into; the document is seeded with the configuration's categories.
        QDir().mkpath(appFolder());
        return std::make_unique<TrevalinStore>(TrevalinDocument { config.categories, {} }, config, true,
            environment());
    }

    // Gives the default configuration for the fixture's data path. Tests use it as a base to
    // modify and, after a reset, as the source of the expected values.
    TrevalinConfig defaultConfig() const { return defaultConfiguration(dataPath()); }
};

// Stands in for the platform's reveal action by appending each requested path to paths, so a test
// can compare exactly which files were asked for and in what order.
class RecordingReveal final : public TrevalinFileReveal
{
public:
    void revealFile(const QString &path) override { paths.append(path); }
    QStringList paths;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Looks a widget up by object name and logs the name when no match is found. The caller still
    // gets null and would crash on dereference, but the warning names the missing widget.
    template <typename T> static T *child(QWidget &parent, const QString &name)
    {
        T *found = parent.findChild<T *>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }

    // Installs a chooser that ignores the initial colour, parent and title and always answers with
    // the given colour, as if the user had picked it; cleanup removes it after the test.
    static void answerColorPicker(const QColor &color)
    {
        ColorPickerButton::setChooser([color](const QColor &, QWidget *, const QString &) {
            return std::optional<QColor>(color);
        });
    }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so these tests never read or write the
    // user's real standard folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Texts of a catalog from the network are shown as written, tool tips included.
    void catalogTextsInToolTipsStayLiteral()
    {
        SettingsFixture fixture;
        // The marked-up catalog is inserted into the resources before the store starts, because
        // the store reads its texts when it is constructed.
        fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"), markedUpCatalogJson());
        TrevalinConfig config = fixture.defaultConfig();
        // The category name carries markup too, so category names are checked for literal display
        // along with the catalog texts.
        config.categories
            = { { QUuid::createUuid(), QStringLiteral("<i>Work</i>"), { QStringLiteral("blue") } } };
        auto store = fixture.start(config);
        // Each text reads as the catalog's markup followed by its key, which shows that the
        // marked-up catalog, not a built-in one, is in use.
        QCOMPARE(store->texts().text(QStringLiteral("settings.category.add")),
            catalogMarkup() + QStringLiteral("settings.category.add"));
        TrevalinSettingsView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QSet<QString> keys;
        // Walks the view's tool tips, returning one line for each problem found and filling keys
        // with the catalog keys it met.
        const QStringList problems = toolTipsNotShownLiterally(&view, &keys);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Requiring these keys to have been met keeps the check from passing vacuously, for
        // example if the tool tips were never found.
        for (const char *key : { "settings.category.add", "settings.category.delete",
                 "settings.category.customColor", "color.blue", "color.green", "settings.appearance.today",
                 "settings.appearance.note", "settings.storage.syncFolderExplanation" })
            QVERIFY2(keys.contains(QLatin1String(key)), key);
    }
    // Runs after every test, so a chooser that captured one test's locals by reference cannot be
    // called by a later test.
    void cleanup() { ColorPickerButton::setChooser({}); }

    void windowAndTabs()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        // As designed, where the screen has room.
        const QSize room
            = view.screen()->availableGeometry().size() - (view.frameGeometry().size() - view.size());
        QCOMPARE(view.size(), QSize(800, 530).boundedTo(room));
        // It grows with the window.
        view.resize(1100, 800);
        // The window accepts a size beyond its designed one, so nothing caps it at 800x530.
        QCOMPARE(view.size(), QSize(1100, 800));
        QCOMPARE(view.windowTitle(), QStringLiteral("Trevalin Settings"));

        QTabWidget *tabs = view.tabs();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Organization"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Advanced"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Storage"));
        // Every tab must carry an icon, not just a label.
        for (int index = 0; index < 3; ++index)
            QVERIFY(!tabs->tabIcon(index).isNull());
        // The window opens on the first tab.
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // On a screen smaller than the window, it shrinks into the screen and
    // every tab scrolls, its wrapped texts shown whole.
    void windowFitsTheScreenAndWrapsTexts_data()
    {
        QTest::addColumn<QRect>("available");
        // The last rectangle has a nonzero origin, so fitting must move the window into it as well
        // as shrink it.
        QTest::newRow("roomy") << QRect(0, 0, 1400, 900);
        QTest::newRow("half of 1400x900 at scale 2") << QRect(0, 0, 700, 450);
        QTest::newRow("offset panel") << QRect(60, 30, 520, 340);
    }
    void windowFitsTheScreenAndWrapsTexts()
    {
        QFETCH(QRect, available);
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        // The window starts near the area's bottom-right corner, partly outside it. For "offset
        // panel" the right edge is 60+520-1=579 and the bottom is 30+340-1=369, so the window
        // starts at 379,269.
        view.move(available.right() - 200, available.bottom() - 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QSize before = view.size();
        view.fitInto(available);
        QVERIFY2(available.contains(view.frameGeometry()),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4")
                    .arg(view.x())
                    .arg(view.y())
                    .arg(view.width())
                    .arg(view.height())));
        // The width may drop below smallestWidth only when the area itself is narrower than that.
        QVERIFY(view.width() >= qMin(TrevalinSettingsView::smallestWidth, available.width()));
        // expandedTo leaves the area unchanged only when it is at least as large as the window in
        // both dimensions; in that case fitting may move the window but must keep its size.
        if (available.size().expandedTo(before) == available.size())
            QCOMPARE(view.size(), before);

        for (int tab = 0; tab < view.tabs()->count(); ++tab) {
            view.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            // Every tab page is a scroll area, which lets a tab scroll when the window shrinks.
            auto *area = qobject_cast<QScrollArea *>(view.tabs()->currentWidget());
            QVERIFY(area);
            // As wide as the window, or as its columns need and then scrolling sideways.
            const int needed = area->widget()->minimumSizeHint().width();
            QCOMPARE(area->widget()->width(), qMax(area->viewport()->width(), needed));
            QCOMPARE(area->horizontalScrollBar()->maximum(), qMax(0, needed - area->viewport()->width()));
            for (QLabel *label : area->widget()->findChildren<QLabel *>()) {
                // Hidden and empty labels are skipped, since they take no room.
                if (!label->isVisibleTo(area->widget()) || label->text().isEmpty())
                    continue;
                // A wrapping label must be tall enough for its text at its current width. Other
                // labels must be as wide as their size hint, except texts containing a slash,
                // which are paths and are allowed to be cut.
                if (label->wordWrap()) {
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                        qPrintable(label->text()));
                } else {
                    QVERIFY2(label->width() >= label->sizeHint().width()
                            || label->text().contains(QLatin1Char('/')),
                        qPrintable(label->text()));
                }
            }
        }
    }

    // Every picker shows its longest choice whole, in every tab, whatever
    // font and style the platform theme brings (also run under GNOME's).
    void pickersShowTheirLongestChoice()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int checked = 0;
        for (int tab = 0; tab < view.tabs()->count(); ++tab) {
            view.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            for (QComboBox *picker : view.tabs()->currentWidget()->findChildren<QComboBox *>()) {
                if (!picker->isVisible())
                    continue;
                // The option is built from the combo box's current state so that the style returns
                // the edit field rectangle it really uses, which can be narrower than the whole
                // widget.
                QStyleOptionComboBox option;
                option.initFrom(picker);
                option.editable = picker->isEditable();
                const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                    QStyle::SC_ComboBoxEditField, picker);
                for (int index = 0; index < picker->count(); ++index) {
                    const QString text = picker->itemText(index);
                    // Every item's text must fit that field, measured with the combo box's own
                    // font, so a theme with a larger font or wider arrows fails here.
                    QVERIFY2(picker->fontMetrics().horizontalAdvance(text) <= field.width(),
                        qPrintable(
                            QStringLiteral("%1: \"%2\" needs %3, has %4")
                                .arg(picker->objectName(), text)
                                .arg(picker->fontMetrics().horizontalAdvance(text))
                                .arg(field.width())));
                }
                QVERIFY2(picker->width() >= picker->sizeHint().width(), qPrintable(picker->objectName()));
                ++checked;
            }
        }
        // At least three visible pickers must have been checked, so the test cannot pass by
        // finding none.
        QVERIFY(checked >= 3);
    }

    void organizationTabShowsLegendAndAnEmptyEditor()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *zero = child<DayMarkLegendItem>(view, QStringLiteral("legendZero"));
        auto *progress = child<DayMarkLegendItem>(view, QStringLiteral("legendProgress"));
        QCOMPARE(zero->text(), QStringLiteral("Zero day"));
        QCOMPARE(progress->text(), QStringLiteral("Made progress"));
        // The zero-day entry comes left of the progress entry.
        QVERIFY(zero->x() < progress->x());
        QCOMPARE(child<QGroupBox>(view, QStringLiteral("dayMarksBox"))->title(), QStringLiteral("Day Marks"));
        auto *categoriesBox = child<QGroupBox>(view, QStringLiteral("categoriesBox"));
        QCOMPARE(categoriesBox->title(), QStringLiteral("Categories"));
        // The categories box keeps a fixed height of 150.
        QCOMPARE(categoriesBox->height(), 150);

        auto *editor = child<CategoriesSettingsTab>(view, QStringLiteral("categoriesEditor"));
        // At start nothing is selected, the list is empty, delete is disabled, and the detail area
        // shows the placeholder.
        QVERIFY(!editor->selectedID());
        QCOMPARE(child<QListWidget>(view, QStringLiteral("categoryList"))->count(), 0);
        QVERIFY(!child<QToolButton>(view, QStringLiteral("deleteCategoryButton"))->isEnabled());
        auto *placeholder = child<QLabel>(view, QStringLiteral("categoryPlaceholder"));
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->text(), QStringLiteral("Select a category to edit it."));
    }

    void addCreatesNewBlueCategoryAndSelectsIt()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        auto *editor = child<CategoriesSettingsTab>(view, QStringLiteral("categoriesEditor"));
        auto *list = child<QListWidget>(view, QStringLiteral("categoryList"));
        auto *add = child<QToolButton>(view, QStringLiteral("addCategoryButton"));

        // One click adds a blue category with the default name, selects it, fills the name field
        // and enables delete.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(store->config().categories.size(), 1);
        const ProjectCategory first = store->config().categories.first();
        QCOMPARE(first.name, QStringLiteral("New category"));
        QCOMPARE(first.color.rawValue, QStringLiteral("blue"));
        QCOMPARE(editor->selectedID(), std::optional<QUuid>(first.id));
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->isSelected());
        QCOMPARE(list->item(0)->text(), QStringLiteral("New category"));
        QCOMPARE(child<QLineEdit>(view, QStringLiteral("categoryNameField"))->text(),
            QStringLiteral("New category"));
        QVERIFY(child<QToolButton>(view, QStringLiteral("deleteCategoryButton"))->isEnabled());
        // The disk matches memory right after the click, so each change is saved at once with no
        // separate save step.
        QCOMPARE(fixture.configOnDisk().categories, store->config().categories);

        // A second click repeats the default name under a new id, so duplicate names are allowed,
        // and the selection moves to the new category.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(store->config().categories.size(), 2);
        const ProjectCategory second = store->config().categories.last();
        QCOMPARE(second.name, QStringLiteral("New category"));
        QVERIFY(second.id != first.id);
        QCOMPARE(editor->selectedID(), std::optional<QUuid>(second.id));
        QVERIFY(list->item(1)->isSelected());
        QVERIFY(!list->item(0)->isSelected());
    }

    void nameFieldNeverSendsABlankName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Blank or space-only typing leaves N, the last non-empty name that was sent while
        // erasing; other text is stored with its surrounding spaces trimmed.
        QTest::newRow("cleared") << QString() << QStringLiteral("N");
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("N");
        QTest::newRow("surrounding spaces") << QStringLiteral("  Deep work ") << QStringLiteral("Deep work");
        QTest::newRow("plain") << QStringLiteral("Reading") << QStringLiteral("Reading");
    }

    void nameFieldNeverSendsABlankName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(child<QToolButton>(view, QStringLiteral("addCategoryButton")), Qt::LeftButton);
        auto *field = child<QLineEdit>(view, QStringLiteral("categoryNameField"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // Erase character by character, so every intermediate text is sent.
        field->end(false);
        while (!field->text().isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        // Every shorter name was sent; the empty one was not.
        QCOMPARE(store->config().categories.first().name, QStringLiteral("N"));
        // The typed row text goes into the now empty field one key at a time.
        QTest::keyClicks(field, typed);
        QCOMPARE(store->config().categories.first().name, stored);
        // The field keeps what was typed while it has focus.
        QCOMPARE(field->text(), typed);
        QCOMPARE(fixture.configOnDisk().categories.first().name, stored);

        // Leaving the field shows the stored name.
        field->clearFocus();
        // The editing end is delivered directly, after which the field swaps the typed text for
        // the stored one; for example, three spaces becomes N, and the list item shows the same.
        Q_EMIT field->editingFinished();
        QCOMPARE(field->text(), stored);
        QCOMPARE(child<QListWidget>(view, QStringLiteral("categoryList"))->item(0)->text(), stored);
    }

    void swatchesAndCustomColor_data()
    {
        // An empty swatch name means the colour comes from the picker instead of a swatch button.
        QTest::addColumn<QString>("swatch"); // empty: use the picker
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("teal swatch") << QStringLiteral("teal") << QColor() << QStringLiteral("teal");
        QTest::newRow("gray swatch") << QStringLiteral("gray") << QColor() << QStringLiteral("gray");
        // Picked colours are stored as upper-case #RRGGBB text.
        QTest::newRow("picker upper-case hex")
            << QString() << QColor(0xab, 0xcd, 0xef) << QStringLiteral("#ABCDEF");
        // An alpha of 0x40 is dropped, leaving only the RGB digits.
        QTest::newRow("picker drops alpha")
            << QString() << QColor(0x12, 0x34, 0x56, 0x40) << QStringLiteral("#123456");
    }

    void swatchesAndCustomColor()
    {
        QFETCH(QString, swatch);
        QFETCH(QColor, picked);
        QFETCH(QString, stored);
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QTest::mouseClick(child<QToolButton>(view, QStringLiteral("addCategoryButton")), Qt::LeftButton);

        QColor offered;
        QString offeredTitle;
        if (swatch.isEmpty()) {
            // The chooser records the colour and title it was opened with and then answers with
            // the row's colour.
            ColorPickerButton::setChooser([&](const QColor &initial, QWidget *, const QString &title) {
                offered = initial;
                offeredTitle = title;
                return std::optional<QColor>(picked);
            });
            QTest::mouseClick(child<ColorPickerButton>(view, QStringLiteral("categoryColorPicker")),
                Qt::LeftButton);
            // The picker opens on the category's current colour.
            QCOMPARE(offered, resolveColor(QStringLiteral("blue")).resolved(false));
            QCOMPARE(offeredTitle, QStringLiteral("Custom color"));
        } else {
            auto *button = child<ColorSwatchButton>(view, QStringLiteral("swatch_") + swatch);
            // The swatch's accessible name is the catalog text for its colour key, which gives a
            // screen reader the colour's name.
            QCOMPARE(button->accessibleName(), store->texts().text(QStringLiteral("color.") + swatch));
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(button->isCurrent());
            // A screen reader hears which swatch of the row is chosen, and only that one.
            const QList<ColorSwatchButton *> row
                = button->parentWidget()->findChildren<ColorSwatchButton *>(Qt::FindDirectChildrenOnly);
            QVERIFY(row.size() > 1);
            for (ColorSwatchButton *other : row) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(other);
                QVERIFY(accessible);
                QVERIFY(accessible->state().checkable);
                QCOMPARE(bool(accessible->state().checked), other == button);
            }
            // A second click keeps it chosen: the click chooses, it does not toggle.
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(QAccessible::queryAccessibleInterface(button)->state().checked);
        }
        // The in-memory value, the value read from disk and the picker button's shown value must
        // all agree.
        QCOMPARE(store->config().categories.first().color.rawValue, stored);
        QCOMPARE(fixture.configOnDisk().categories.first().color.rawValue, stored);
        QCOMPARE(child<ColorPickerButton>(view, QStringLiteral("categoryColorPicker"))->colorValue(), stored);
    }

    void cancelledPickerChangesNothing()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QTest::mouseClick(child<QToolButton>(view, QStringLiteral("addCategoryButton")), Qt::LeftButton);
        // An empty optional is how a chooser reports a cancelled dialog; the category then keeps
        // its blue.
        ColorPickerButton::setChooser([](const QColor &, QWidget *, const QString &) {
            return std::optional<QColor>();
        });
        QTest::mouseClick(child<ColorPickerButton>(view, QStringLiteral("categoryColorPicker")),
            Qt::LeftButton);
        QCOMPARE(store->config().categories.first().color.rawValue, QStringLiteral("blue"));
    }

    void deleteAndRemovalElsewhere()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        auto *editor = child<CategoriesSettingsTab>(view, QStringLiteral("categoriesEditor"));
        auto *detail = child<QStackedWidget>(view, QStringLiteral("categoryDetail"));
        auto *add = child<QToolButton>(view, QStringLiteral("addCategoryButton"));
        auto *remove = child<QToolButton>(view, QStringLiteral("deleteCategoryButton"));

        // Two categories are added, which leaves the second one selected, so delete removes the
        // second and keeps the first.
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        const QUuid kept = store->config().categories.first().id;
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(store->config().categories.size(), 1);
        QCOMPARE(store->config().categories.first().id, kept);
        // After a delete nothing is selected, delete is disabled, and the detail stack shows page
        // 0, the placeholder.
        QVERIFY(!editor->selectedID());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(detail->currentIndex(), 0);

        // Selecting in the list, then the category disappears elsewhere: the
        // placeholder shows while the selection is remembered.
        auto *list = child<QListWidget>(view, QStringLiteral("categoryList"));
        // Selecting in the list sets the editor's selection and shows page 1, the editor.
        list->item(0)->setSelected(true);
        QCOMPARE(editor->selectedID(), std::optional<QUuid>(kept));
        QCOMPARE(detail->currentIndex(), 1);
        // The category is deleted through the store rather than the view, so the view learns of it
        // only through the store's change.
        store->deleteCategory(kept);
        QCOMPARE(list->count(), 0);
        QCOMPARE(detail->currentIndex(), 0);
        QCOMPARE(editor->selectedID(), std::optional<QUuid>(kept));
    }

    void reloadedConfigurationShowsAtOnce()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        TrevalinConfig edited = store->config();
        // A name with markup checks that the list shows loaded names literally.
        edited.categories.append(ProjectCategory { QUuid::createUuid(), QStringLiteral("<b>Hand</b> made"),
            CategoryColor { QStringLiteral("#00FF00") } });
        edited.calendar.holidayDates = { QStringLiteral("2026-05-01") };
        // The configuration file is overwritten on disk without going through the store, so the
        // store learns of it only through the reload button.
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(renderConfigurationMarkdown(edited).value());
        file.close();

        QTest::mouseClick(child<QPushButton>(view, QStringLiteral("reloadConfigurationButton")),
            Qt::LeftButton);
        auto *list = child<QListWidget>(view, QStringLiteral("categoryList"));
        // The store started with no categories, so exactly one item means the reloaded file
        // replaced what the list showed.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("<b>Hand</b> made"));
        QCOMPARE(child<QLineEdit>(view, QStringLiteral("holidayField"))->text(),
            QStringLiteral("2026-05-01"));
    }

    void appearancePresetsAndPicker()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();

        // Preset buttons are named by their hex digits without the '#', and the tool tip gives the
        // colour's name.
        auto *redToday = child<ColorSwatchButton>(view, QStringLiteral("todayPreset_FF3B30"));
        QCOMPARE(redToday->toolTip(), QStringLiteral("Red"));
        QTest::mouseClick(redToday, Qt::LeftButton);
        QCOMPARE(store->config().colors.today, QStringLiteral("#FF3B30"));
        QTest::mouseClick(child<ColorSwatchButton>(view, QStringLiteral("notePreset_0A84FF")),
            Qt::LeftButton);
        QCOMPARE(store->config().colors.note, QStringLiteral("#0A84FF"));
        // Choosing a note preset leaves the today colour as it was.
        QCOMPARE(store->config().colors.today, QStringLiteral("#FF3B30"));

        // QColor(1, 2, 250) becomes "#0102FA": 1 gives 01, 2 gives 02 and 250 gives FA, each as
        // two upper-case hex digits.
        answerColorPicker(QColor(1, 2, 250));
        QTest::mouseClick(child<ColorPickerButton>(view, QStringLiteral("notePicker")), Qt::LeftButton);
        QCOMPARE(store->config().colors.note, QStringLiteral("#0102FA"));
        QCOMPARE(fixture.configOnDisk().colors.note, QStringLiteral("#0102FA"));
        QCOMPARE(child<ColorPickerButton>(view, QStringLiteral("notePicker"))->colorValue(),
            QStringLiteral("#0102FA"));
    }

    void resetRestoresTheFiveColoursOnly()
    {
        SettingsFixture fixture;
        // Every colour and calendar setting starts off its default, so the checks below can tell
        // exactly which values the reset touched.
        TrevalinConfig config = fixture.defaultConfig();
        config.colors.today = QStringLiteral("#111111");
        config.colors.note = QStringLiteral("#222222");
        config.colors.blank = QStringLiteral("#333333");
        config.colors.waiting = QStringLiteral("#444444");
        config.colors.selection = QStringLiteral("#555555");
        config.calendar.weekdayStyle = { DayRepresentation::dimmed, QStringLiteral("#666666") };
        config.calendar.weekendStyle = { DayRepresentation::tinted, QStringLiteral("#777777") };
        config.calendar.holidayStyle = { DayRepresentation::standard, QStringLiteral("#888888") };
        config.calendar.pastDays = 3;
        config.calendar.futureDays = 4;
        config.calendar.visibleWeekdays = { 2, 3, 4 };
        config.calendar.holidayDates = { QStringLiteral("2026-12-25") };
        auto store = fixture.start(config);
        TrevalinSettingsView view(store.get());
        view.show();

        auto *reset = child<QPushButton>(view, QStringLiteral("resetColorsButton"));
        QCOMPARE(reset->text(), QStringLiteral("Reset Appearance and Calendar Colors"));
        QTest::mouseClick(reset, Qt::LeftButton);

        const TrevalinConfig defaults = fixture.defaultConfig();
        // The five reset colours are today, note and the three day-style colours. Blank, waiting
        // and selection keep their custom values, as do the representations, day counts, weekdays
        // and holidays.
        TrevalinConfig expected = config;
        expected.colors.today = defaults.colors.today;
        expected.colors.note = defaults.colors.note;
        expected.calendar.weekdayStyle.colorHex = defaults.calendar.weekdayStyle.colorHex;
        expected.calendar.weekendStyle.colorHex = defaults.calendar.weekendStyle.colorHex;
        expected.calendar.holidayStyle.colorHex = defaults.calendar.holidayStyle.colorHex;
        QCOMPARE(store->config().colors, expected.colors);
        QCOMPARE(store->config().calendar, expected.calendar);
        QCOMPARE(fixture.configOnDisk().calendar, expected.calendar);
        // The picker buttons show the restored values at once, without a reload.
        QCOMPARE(child<ColorPickerButton>(view, QStringLiteral("todayPicker"))->colorValue(),
            defaults.colors.today);
        QCOMPARE(child<ColorPickerButton>(view, QStringLiteral("holidayColorPicker"))->colorValue(),
            defaults.calendar.holidayStyle.colorHex);
    }

    void dayCountSteppers()
    {
        SettingsFixture fixture;
        TrevalinConfig config = fixture.defaultConfig();
        config.calendar.pastDays = 100; // hand-edited, outside the stepper's range
        config.calendar.futureDays = 31;
        auto store = fixture.start(config);
        TrevalinSettingsView view(store.get());
        view.show();
        auto *past = child<DayCountStepper>(view, QStringLiteral("pastDaysStepper"));
        auto *future = child<DayCountStepper>(view, QStringLiteral("futureDaysStepper"));

        // The stepper shows the stored value even outside its range.
        QCOMPARE(past->shownText(), QStringLiteral("Past days: 100"));
        QCOMPARE(future->shownText(), QStringLiteral("Future days: 31"));
        // At or above the top, stepping up does nothing.
        QTest::keyClick(future, Qt::Key_Up);
        QTest::keyClick(past, Qt::Key_Up);
        QCOMPARE(store->config().calendar.futureDays, 31);
        QCOMPARE(store->config().calendar.pastDays, 100);
        // Stepping down from outside the range lands inside it.
        QTest::keyClick(past, Qt::Key_Down);
        QCOMPARE(store->config().calendar.pastDays, 31);
        QCOMPARE(past->shownText(), QStringLiteral("Past days: 31"));
        QTest::keyClick(past, Qt::Key_Down);
        QCOMPARE(store->config().calendar.pastDays, 30);
        QCOMPARE(fixture.configOnDisk().calendar.pastDays, 30);

        // Forty steps down from 31 stop at 0 instead of going negative.
        for (int step = 0; step < 40; ++step)
            QTest::keyClick(future, Qt::Key_Down);
        QCOMPARE(store->config().calendar.futureDays, 0);
        QCOMPARE(future->shownText(), QStringLiteral("Future days: 0"));
        QTest::keyClick(future, Qt::Key_Up);
        QCOMPARE(store->config().calendar.futureDays, 1);
        // Typing cannot put another number in.
        QTest::keyClicks(future, QStringLiteral("99"));
        QCOMPARE(store->config().calendar.futureDays, 1);
    }

    void weekdaysInTwoColumnsAndNeverNone()
    {
        SettingsFixture fixture;
        TrevalinConfig config = fixture.defaultConfig();
        // Weekdays are numbered from 1 for Sunday to 7 for Saturday.
        config.calendar.visibleWeekdays = { 4 }; // Wednesday only
        auto store = fixture.start(config);
        TrevalinSettingsView view(store.get());
        view.show();

        auto *wednesday = child<QCheckBox>(view, QStringLiteral("weekday4"));
        QCOMPARE(child<QCheckBox>(view, QStringLiteral("weekday1"))->text(), QStringLiteral("Sunday"));
        QCOMPARE(wednesday->text(), QStringLiteral("Wednesday"));
        // The weekday grid is expected as the fourth item of the checkboxes' parent layout; if the
        // layout order changes, this cast gives null and the test fails.
        auto *grid = qobject_cast<QGridLayout *>(wednesday->parentWidget()->layout()->itemAt(3)->layout());
        QVERIFY(grid);
        // The seven days fill two columns row by row, so Saturday sits alone at row 3, column 0.
        const QList<QPair<int, int>> cells
            = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 } };
        for (int weekday = 1; weekday <= 7; ++weekday) {
            const int index = grid->indexOf(child<QCheckBox>(view, QStringLiteral("weekday%1").arg(weekday)));
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(qMakePair(row, column), cells.at(weekday - 1));
        }

        QVERIFY(wednesday->isChecked());
        QTest::mouseClick(wednesday, Qt::LeftButton);
        // Nothing would be visible: today's weekday (Monday) comes back at once.
        const std::set<qint64> mondayOnly { 2 };
        // The fixture's clock falls on a Monday, weekday 2, so that day replaces the emptied set
        // both in memory and on disk.
        QCOMPARE(store->config().calendar.visibleWeekdays, mondayOnly);
        QCOMPARE(fixture.configOnDisk().calendar.visibleWeekdays, mondayOnly);
        QVERIFY(!wednesday->isChecked());
        QVERIFY(child<QCheckBox>(view, QStringLiteral("weekday2"))->isChecked());

        QTest::mouseClick(child<QCheckBox>(view, QStringLiteral("weekday7")), Qt::LeftButton);
        // Adding Saturday to the restored Monday gives the set {2, 7}.
        QCOMPARE(store->config().calendar.visibleWeekdays, (std::set<qint64> { 2, 7 }));
    }

    void dayStyleRows()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        auto *weekend = child<QComboBox>(view, QStringLiteral("weekendRepresentation"));
        QCOMPARE(weekend->count(), 3);
        QCOMPARE(weekend->itemText(0), QStringLiteral("Standard"));
        QCOMPARE(weekend->itemText(1), QStringLiteral("Tinted"));
        QCOMPARE(weekend->itemText(2), QStringLiteral("Dimmed"));
        weekend->setFocus();
        // Two Down presses from index 0 (Standard) land on index 2 (Dimmed), and each change is
        // saved.
        weekend->setCurrentIndex(0);
        QTest::keyClick(weekend, Qt::Key_Down);
        QTest::keyClick(weekend, Qt::Key_Down);
        QCOMPARE(store->config().calendar.weekendStyle.representation, DayRepresentation::dimmed);
        QCOMPARE(fixture.configOnDisk().calendar.weekendStyle.representation, DayRepresentation::dimmed);

        answerColorPicker(QColor(QStringLiteral("#0a0b0c")));
        QTest::mouseClick(child<ColorPickerButton>(view, QStringLiteral("weekdayColorPicker")),
            Qt::LeftButton);
        // A lower-case hex from the picker is stored in upper case, and changing the colour leaves
        // the representation chosen above alone.
        QCOMPARE(store->config().calendar.weekdayStyle.colorHex, QStringLiteral("#0A0B0C"));
        QCOMPARE(store->config().calendar.weekendStyle.representation, DayRepresentation::dimmed);
    }

    void holidayTextParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("dates");
        // The parser splits on commas, trims spaces, tabs and newlines, and drops empty entries;
        // text that is not a date, duplicates and the original order are all kept.
        QTest::newRow("double comma and trailing comma")
            << QStringLiteral("2026-01-01,, 2026-12-25 ,")
            << QStringList { QStringLiteral("2026-01-01"), QStringLiteral("2026-12-25") };
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("only separators") << QStringLiteral(" , ,\n,") << QStringList {};
        QTest::newRow("not a date is kept")
            << QStringLiteral("1 Jan 2026") << QStringList { QStringLiteral("1 Jan 2026") };
        QTest::newRow("duplicates and order kept") << QStringLiteral(
            "b, a, b") << QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("newlines trimmed")
            << QStringLiteral("\n2026-02-02\t,\n2026-03-03")
            << QStringList { QStringLiteral("2026-02-02"), QStringLiteral("2026-03-03") };
    }

    void holidayTextParsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, dates);
        QCOMPARE(parseHolidayListText(text), dates);
    }

    void holidayFieldStoresAndShowsTheList()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Index 1 is the Advanced tab, which holds the holiday field.
        view.tabs()->setCurrentIndex(1);
        auto *field = child<QLineEdit>(view, QStringLiteral("holidayField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("2026-01-01, 2026-12-25"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // Each keystroke is parsed and saved, so after the last one the stored list holds the two
        // dates without the empty entries.
        QTest::keyClicks(field, QStringLiteral("2026-01-01,, 2026-12-25 ,"));
        const QStringList expected { QStringLiteral("2026-01-01"), QStringLiteral("2026-12-25") };
        QCOMPARE(store->config().calendar.holidayDates, expected);
        QCOMPARE(fixture.configOnDisk().calendar.holidayDates, expected);
        // While typing, the commas just typed stay in the field.
        QCOMPARE(field->text(), QStringLiteral("2026-01-01,, 2026-12-25 ,"));
        // Return rewrites the field from the stored list, joined with a comma and a space.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("2026-01-01, 2026-12-25"));

        // A text that is no date is stored as typed.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1 Jan 2026"));
        QCOMPARE(store->config().calendar.holidayDates, QStringList { QStringLiteral("1 Jan 2026") });
    }

    void storageStatusAndConflictButtons()
    {
        SettingsFixture fixture;
        TrevalinConfig config = fixture.defaultConfig();
        auto store = fixture.start(config);
        TrevalinSettingsView view(store.get());
        view.show();
        view.tabs()->setCurrentIndex(2);
        StorageSettingsTab *storage = view.storageTab();
        auto *conflictButtons = child<QWidget>(view, QStringLiteral("conflictButtons"));
        auto *title = child<QLabel>(view, QStringLiteral("syncStatusTitle"));
        auto *detail = child<QLabel>(view, QStringLiteral("syncStatusDetail"));

        // With no sync folder set, the store starts in the local-only state, the detail line is
        // hidden and no conflict buttons show.
        QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::localOnly);
        QCOMPARE(title->text(), QStringLiteral("Local only"));
        QCOMPARE(storage->syncStatusSymbol(), QStringLiteral("externaldrive"));
        QVERIFY(detail->isHidden());
        QVERIFY(!conflictButtons->isVisible());

        // Sync Now with sync off does nothing and reports nothing.
        QTest::mouseClick(child<QPushButton>(view, QStringLiteral("syncNowButton")), Qt::LeftButton);
        QVERIFY(!store->errors().message());
        // Without a pending conflict, Use Sync Folder Copy does nothing either.
        store->sync().useSyncFolderCopy();
        QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::localOnly);

        // This computer and the sync folder hold histories that never met: the store asks.
        QVERIFY(store->addProject(QStringLiteral("Local")));
        QTemporaryDir syncFolder;
        // The log belongs to another device, named in its own subfolder. It holds two records, the
        // name and the position of a remote project, stamped 1000/0 and 1000/1, so the two
        // histories never met.
        const QString remoteProject = QStringLiteral("project/") + uuidText(QUuid::createUuid());
        QByteArray log;
        log += encodeSyncRecord(SyncRecord { remoteProject + QStringLiteral("/name"),
            QStringLiteral("Remote"), HlcStamp { 1000, 0, QStringLiteral("other") }, {} });
        log += encodeSyncRecord(SyncRecord { remoteProject + QStringLiteral("/position"), 0,
            HlcStamp { 1000, 1, QStringLiteral("other") }, {} });
        QVERIFY(QDir().mkpath(syncFolder.path() + QStringLiteral("/Trevalin/other")));
        QFile logFile(syncFolder.path() + QStringLiteral("/Trevalin/other/changes.jsonl"));
        QVERIFY(logFile.open(QIODevice::WriteOnly));
        logFile.write(log);
        logFile.close();
        // Pointing sync at the folder meets the two unrelated histories, and the store moves to
        // the conflict state instead of choosing a side.
        store->sync().setSyncFolder(syncFolder.path());
        QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::conflict);
        QVERIFY(conflictButtons->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Sync needs a decision"));
        QCOMPARE(detail->text(), store->texts().text(QStringLiteral("sync.detail.join")));
        QVERIFY(!detail->isHidden());
        QCOMPARE(storage->syncStatusSymbol(), QStringLiteral("exclamationmark.syncfolder"));
        QCOMPARE(child<QPushButton>(view, QStringLiteral("useSyncFolderCopyButton"))->text(),
            QStringLiteral("Use iCloud Copy"));
        QCOMPARE(child<QPushButton>(view, QStringLiteral("keepLocalButton"))->text(),
            QStringLiteral("Keep This Device"));
        QCOMPARE(child<QPushButton>(view, QStringLiteral("mergeBothButton"))->text(),
            QStringLiteral("Merge Both"));
        // Merge Both is the default button, so Return merges.
        QVERIFY(child<QPushButton>(view, QStringLiteral("mergeBothButton"))->isDefault());

        // Taking the other copy ends the conflict and the buttons go.
        QTest::mouseClick(child<QPushButton>(view, QStringLiteral("useSyncFolderCopyButton")),
            Qt::LeftButton);
        // Taking the folder's copy drops the local project and keeps only the remote one, and the
        // state becomes synced.
        QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::synced);
        QCOMPARE(store->document().projects.size(), 1);
        QCOMPARE(store->document().projects.first().name, QStringLiteral("Remote"));
        QVERIFY(!conflictButtons->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Up to date"));
        QCOMPARE(storage->syncStatusSymbol(), QStringLiteral("checkmark.syncfolder"));
    }

    void showInFileManagerRevealsTheConfigurationFile()
    {
        SettingsFixture fixture;
        // The shipped catalog words the button for a file manager.
        QFile shipped(QStringLiteral(TREVALIN_TEST_DATA "/../../resources/DefaultTrevalinCopy.json"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"), shipped.readAll());
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        auto reveal = std::make_shared<RecordingReveal>();
        view.setFileReveal(reveal);
        view.show();

        auto *button = child<QPushButton>(view, QStringLiteral("showInFileManagerButton"));
        QCOMPARE(button->text(), store->texts().text(QStringLiteral("settings.storage.showFinder")));
        // The shipped wording does not name one platform's file manager.
        QVERIFY(!button->text().contains(QStringLiteral("Finder")));
        QTest::mouseClick(button, Qt::LeftButton);
        // The button reveals the configuration file, not the data file; the next check makes sure
        // those two paths differ.
        QCOMPARE(reveal->paths, QStringList { store->files().configurationFilePath() });
        QVERIFY(store->files().configurationFilePath() != store->files().dataFilePath());
        QCOMPARE(QFileInfo(reveal->paths.first()).fileName(), QStringLiteral("TrevalinConfig.md"));

        // Path labels show paths with the platform's native separators.
        QCOMPARE(child<PathLabel>(view, QStringLiteral("configurationPath"))->path(),
            QDir::toNativeSeparators(store->files().configurationFilePath()));
        QCOMPARE(child<PathLabel>(view, QStringLiteral("dataPath"))->path(),
            QDir::toNativeSeparators(store->files().dataFilePath()));
    }

    void syncFolderButtons()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        QTemporaryDir syncFolder;
        QString askedTitle;
        // The chooser records the title it was asked with and answers with the temporary folder,
        // as if the user had chosen it.
        view.storageTab()->setFolderChooser([&](QWidget *, const QString &title, const QString &) {
            askedTitle = title;
            return syncFolder.path();
        });
        auto *stop = child<QPushButton>(view, QStringLiteral("stopSyncButton"));
        // Stop is disabled while no sync folder is set.
        QVERIFY(!stop->isEnabled());

        QTest::mouseClick(child<QPushButton>(view, QStringLiteral("chooseSyncFolderButton")), Qt::LeftButton);
        QCOMPARE(askedTitle, store->texts().text(QStringLiteral("settings.storage.syncFolderPanelTitle")));
        QCOMPARE(store->sync().syncFolder(), syncFolder.path());
        // The chosen folder is saved to the device defaults, and a coordinator exists while
        // syncing.
        QCOMPARE(fixture.defaults->value(QStringLiteral("TrevalinSyncFolder")).toString(), syncFolder.path());
        QVERIFY(store->sync().coordinator());
        QVERIFY(stop->isEnabled());
        QCOMPARE(child<PathLabel>(view, QStringLiteral("syncFolderPath"))->path(),
            QDir::toNativeSeparators(syncFolder.path()));

        // Stop clears the folder and the coordinator, returns the state to local only and disables
        // itself.
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(store->sync().syncFolder(), QString());
        QVERIFY(!store->sync().coordinator());
        QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::localOnly);
        QVERIFY(!stop->isEnabled());

        // A cancelled folder dialog changes nothing.
        view.storageTab()->setFolderChooser([](QWidget *, const QString &, const QString &) {
            return QString();
        });
        QTest::mouseClick(child<QPushButton>(view, QStringLiteral("chooseSyncFolderButton")), Qt::LeftButton);
        QCOMPARE(store->sync().syncFolder(), QString());
    }

    void linksOpenTheProductPages()
    {
        SettingsFixture fixture;
        auto store = fixture.start();
        TrevalinSettingsView view(store.get());
        view.show();
        UrlRecorder recorder;
        // Redirecting https and http to the recorder's openUrl records each click instead of
        // opening a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "openUrl");
        auto *privacy = child<QToolButton>(view, QStringLiteral("privacyLink"));
        auto *support = child<QToolButton>(view, QStringLiteral("supportLink"));
        QCOMPARE(privacy->text(), QStringLiteral("Privacy Policy"));
        QCOMPARE(support->text(), QStringLiteral("Support"));
        QTest::mouseClick(privacy, Qt::LeftButton);
        QTest::mouseClick(support, Qt::LeftButton);
        // The handlers are removed before the comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave them installed for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(recorder.urls,
            (QList<QUrl> { trevalinWebsiteURL(QStringLiteral("/privacy/")),
                trevalinWebsiteURL(QStringLiteral("/support/")) }));
        // The privacy link was clicked first, so its URL must come first.
        QCOMPARE(recorder.urls.first().path(), QStringLiteral("/privacy/"));
    }

    void longPathsWrapToTwoSelectableLines()
    {
        PathLabel label;
        label.resize(300, 40);
        // About 200 characters cannot fit on one line in a 300-pixel-wide label, so the path must
        // wrap.
        const QString path = QStringLiteral("/home/someone/") + QString(200, QLatin1Char('x'))
            + QStringLiteral("/Trevalin.md");
        label.setPath(path);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.shownLineCount(), 2);
        // Two lines take two line spacings plus 2 pixels.
        QCOMPARE(label.height(), label.fontMetrics().lineSpacing() * 2 + 2);
        QVERIFY(label.textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(label.isReadOnly());
        label.selectAll();
        // Selecting everything returns the whole path, so the wrapping adds no characters to the
        // selected text.
        QCOMPARE(label.textCursor().selectedText(), path);

        // A short path shrinks the label back to one line.
        label.setPath(QStringLiteral("/short"));
        QCOMPARE(label.shownLineCount(), 1);
    }
};

// Creates the application object and runs every private slot of TestSettings, data rows included.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
