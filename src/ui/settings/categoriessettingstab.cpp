/*
 * Edits the store's project categories: a list with add and delete buttons on the left, and on the
 * right a detail page for the name and colour of the selected category. The selection is kept as
 * an optional id in m_selectedID and is looked up in the store's config each time, so an id with
 * no matching category shows the placeholder page. Every edit goes to the store, and refresh
 * rebuilds the list and the detail from the config on configChanged, on palette changes and after
 * selection changes. The m_refreshing flag and a signal blocker stop list updates made by refresh
 * from being taken as user selections.
 */
#include "ui/settings/categoriessettingstab.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "ui/common/appearance.h"
#include "ui/common/plaintext.h"
#include "ui/common/roundedcard.h"
#include "ui/common/symbolicon.h"
#include "ui/common/textstyle.h"
#include "ui/settings/colorpickerbutton.h"
#include "ui/settings/colorswatchbutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Role under which each row holds its category id, the only link from a list row back to the
// store.
constexpr int idRole = Qt::UserRole + 1;
constexpr int listColumnWidth = 215;
constexpr int listCircleDiameter = 12;
constexpr int swatchDiameter = 18;

// Page indexes at which the placeholder and the editor card are inserted into m_detail.
enum DetailPage { placeholderPage = 0, editorPage = 1 };

} // namespace

// Named colour values offered as swatches, in display order; each value also forms a copy key such
// as "color.blue" and an object name such as "swatch_blue".
const QStringList &CategoriesSettingsTab::swatchColorValues()
{
    static const QStringList values {
        QStringLiteral("blue"),
        QStringLiteral("indigo"),
        QStringLiteral("purple"),
        QStringLiteral("pink"),
        QStringLiteral("red"),
        QStringLiteral("orange"),
        QStringLiteral("yellow"),
        QStringLiteral("green"),
        QStringLiteral("teal"),
        QStringLiteral("gray"),
    };
    return values;
}

CategoriesSettingsTab::CategoriesSettingsTab(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(store->texts())
{
    setObjectName(QStringLiteral("categoriesEditor"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("categoryList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAlternatingRowColors(false);
    // Matches the icon size to the diameter of the colour circles drawn in refreshList, so icons
    // are not scaled.
    m_list->setIconSize(QSize(listCircleDiameter, listCircleDiameter));
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);

    m_addButton = new QToolButton(this);
    m_addButton->setObjectName(QStringLiteral("addCategoryButton"));
    m_addButton->setIcon(symbolIcon(QStringLiteral("plus")));
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("deleteCategoryButton"));
    m_deleteButton->setIcon(symbolIcon(QStringLiteral("minus")));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(4);
    buttonRow->addWidget(m_addButton);
    buttonRow->addWidget(m_deleteButton);
    buttonRow->addStretch(1);

    auto *listColumn = new QWidget(this);
    listColumn->setFixedWidth(listColumnWidth);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    listLayout->addWidget(m_list, 1);
    listLayout->addLayout(buttonRow);

    m_placeholder = makeStyledLabel(QString(), TextStyle::body, true, this);
    m_placeholder->setObjectName(QStringLiteral("categoryPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);

    auto *card = new RoundedCard(10, this);
    m_nameField = new QLineEdit(card);
    m_nameField->setObjectName(QStringLiteral("categoryNameField"));
    followSecondaryTextColor(m_nameField, QPalette::PlaceholderText);
    m_colorHeading = makeStyledLabel(QString(), TextStyle::headline, false, card);

    auto *swatchRow = new QHBoxLayout;
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(10);
    swatchRow->addStretch(1);
    for (const QString &value : swatchColorValues()) {
        auto *swatch = new ColorSwatchButton(value, swatchDiameter, card);
        swatch->setObjectName(QStringLiteral("swatch_") + value);
        // The colour value is captured by value, so each swatch always sets its own colour.
        connect(swatch, &QAbstractButton::clicked, this, [this, value] { setSelectedColor(value); });
        m_swatches.append(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);

    m_customColorLabel = makeStyledLabel(QString(), TextStyle::body, false, card);
    m_customColor = new ColorPickerButton(card);
    m_customColor->setObjectName(QStringLiteral("categoryColorPicker"));
    connect(m_customColor, &ColorPickerButton::colorChosen, this, [this](const QColor &color) {
        setSelectedColor(hexString(color));
    });
    auto *customRow = new QHBoxLayout;
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(8);
    customRow->addWidget(m_customColorLabel);
    customRow->addWidget(m_customColor);
    customRow->addStretch(1);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(8, 8, 8, 8);
    cardLayout->setSpacing(6);
    cardLayout->addWidget(m_nameField);
    cardLayout->addWidget(m_colorHeading);
    cardLayout->addLayout(swatchRow);
    cardLayout->addLayout(customRow);
    cardLayout->addStretch(1);

    m_detail = new QStackedWidget(this);
    m_detail->setObjectName(QStringLiteral("categoryDetail"));
    m_detail->insertWidget(placeholderPage, m_placeholder);
    m_detail->insertWidget(editorPage, card);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(listColumn);
    row->addWidget(m_detail, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addLayout(row, 1);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &CategoriesSettingsTab::listSelectionChanged);
    connect(m_addButton, &QToolButton::clicked, this, &CategoriesSettingsTab::addCategory);
    connect(m_deleteButton, &QToolButton::clicked, this, &CategoriesSettingsTab::deleteSelected);
    connect(m_nameField, &QLineEdit::textEdited, this, &CategoriesSettingsTab::nameEdited);
    connect(m_nameField, &QLineEdit::editingFinished, this, &CategoriesSettingsTab::nameEditingFinished);
    connect(m_store, &TrevalinStore::configChanged, this, &CategoriesSettingsTab::refresh);
    connect(&m_texts, &CopyTexts::copyChanged, this, &CategoriesSettingsTab::refreshTexts);

    refreshTexts();
    refresh();
}

void CategoriesSettingsTab::setSelectedID(const std::optional<QUuid> &id)
{
    // Refreshes at once, so the list and the detail follow the new id; an id with no category
    // leaves the placeholder page showing.
    m_selectedID = id;
    refresh();
}

// Searches the config's categories linearly for the selected id and returns a copy, which callers
// may change and pass to updateCategory.
std::optional<ProjectCategory> CategoriesSettingsTab::selectedCategory() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const ProjectCategory &category : m_store->config().categories) {
        if (category.id == *m_selectedID)
            return category;
    }
    return std::nullopt;
}

void CategoriesSettingsTab::refreshTexts()
{
    const QString add = m_texts.text(QStringLiteral("settings.category.add"));
    m_addButton->setToolTip(plainToolTip(add));
    m_addButton->setAccessibleName(add);
    const QString remove = m_texts.text(QStringLiteral("settings.category.delete"));
    m_deleteButton->setToolTip(plainToolTip(remove));
    m_deleteButton->setAccessibleName(remove);
    m_placeholder->setText(m_texts.text(QStringLiteral("settings.category.select")));
    m_nameField->setPlaceholderText(m_texts.text(QStringLiteral("settings.category.name")));
    m_colorHeading->setText(m_texts.text(QStringLiteral("settings.category.color")));
    for (ColorSwatchButton *swatch : std::as_const(m_swatches)) {
        const QString label = m_texts.text(QStringLiteral("color.") + swatch->colorValue());
        swatch->setAccessibleName(label);
        swatch->setToolTip(plainToolTip(label));
    }
    const QString custom = m_texts.text(QStringLiteral("settings.category.customColor"));
    m_customColorLabel->setText(custom);
    m_customColor->setTitle(custom);
}

void CategoriesSettingsTab::refresh()
{
    // While this is set, listSelectionChanged ignores selection changes, so rows that refresh
    // reselects are not treated as the user's choice.
    m_refreshing = true;
    refreshList();
    refreshDetail();
    m_refreshing = false;
}

void CategoriesSettingsTab::refreshList()
{
    const QList<ProjectCategory> &categories = m_store->config().categories;
    // The circle icons depend on whether the palette is dark, which is why changeEvent refreshes
    // on a palette change.
    const bool dark = isDarkAppearance(palette());
    const QSignalBlocker blocker(m_list);

    // Rows are reused so the scroll position and the keyboard focus stay put.
    while (m_list->count() > categories.size())
        delete m_list->takeItem(m_list->count() - 1);
    // Existing rows are rewritten by index: with 5 rows and 3 categories the loop above removes
    // rows 5 and 4 and this loop rewrites rows 1 to 3; with 2 rows and 3 categories one row is
    // added.
    for (qsizetype index = 0; index < categories.size(); ++index) {
        const ProjectCategory &category = categories.at(index);
        QListWidgetItem *item = m_list->item(int(index));
        if (!item) {
            item = new QListWidgetItem;
            m_list->addItem(item);
        }
        item->setText(category.name);
        item->setIcon(colorCircleIcon(category.color.rawValue, listCircleDiameter, dark));
        item->setData(idRole, category.id);
        // Selection follows m_selectedID, not the previous row, so after a reorder or a deletion
        // the same category stays selected.
        item->setSelected(m_selectedID && category.id == *m_selectedID);
        if (item->isSelected())
            m_list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
    // If no category matches the selected id, any leftover selection in the list is cleared.
    if (!selectedCategory())
        m_list->clearSelection();
    m_deleteButton->setEnabled(m_selectedID.has_value());
}

void CategoriesSettingsTab::refreshDetail()
{
    const std::optional<ProjectCategory> category = selectedCategory();
    if (!category) {
        m_detail->setCurrentIndex(placeholderPage);
        return;
    }
    m_detail->setCurrentIndex(editorPage);

    // While the user types, the field keeps their text: the store trims the
    // name and a blank text is never sent, so rewriting the field would eat
    // a space being typed or refill a name being replaced.
    const QString typed = m_nameField->text();
    // The user counts as typing when the field has focus and its trimmed text equals the stored
    // name or is blank: with the name "Work", a focused "Work " or an empty field is kept as it
    // is.
    const bool typing
        = m_nameField->hasFocus() && (typed.trimmed() == category->name || typed.trimmed().isEmpty());
    if (!typing && typed != category->name)
        m_nameField->setText(category->name);

    // Swatches compare the raw value exactly, so a hex value from the picker marks none of the
    // named swatches as current.
    for (ColorSwatchButton *swatch : std::as_const(m_swatches))
        swatch->setCurrent(swatch->colorValue() == category->color.rawValue);
    // The picker shows the same raw value, whether it is a named swatch colour or a hex value.
    m_customColor->setColorValue(category->color.rawValue);
}

void CategoriesSettingsTab::listSelectionChanged()
{
    // Changes made by refresh itself are ignored here.
    if (m_refreshing)
        return;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    std::optional<QUuid> id;
    if (!selected.isEmpty())
        id = selected.first()->data(idRole).toUuid();
    // Nothing happens when the id is unchanged, for example when the selected row is clicked
    // again.
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // A newly selected category shows its own name, not the previous field text.
    if (const std::optional<ProjectCategory> category = selectedCategory())
        m_nameField->setText(category->name);
    refresh();
}

void CategoriesSettingsTab::addCategory()
{
    // The new category gets the copied default name and the colour blue, and is selected at once
    // by the id the store returns. The name field is filled before refresh, because refreshDetail
    // leaves a focused field's text alone.
    m_selectedID = m_store->addCategory(m_texts.text(QStringLiteral("settings.category.new")),
        CategoryColor { QStringLiteral("blue") });
    if (const std::optional<ProjectCategory> category = selectedCategory())
        m_nameField->setText(category->name);
    refresh();
}

void CategoriesSettingsTab::deleteSelected()
{
    if (!m_selectedID)
        return;
    const QUuid id = *m_selectedID;
    // The selection is cleared before deletion, so any refresh triggered by the store's
    // configChanged already shows the placeholder page.
    m_selectedID.reset();
    m_store->deleteCategory(id);
    refresh();
}

void CategoriesSettingsTab::nameEdited(const QString &text)
{
    // A blank name is never sent; nameEditingFinished later puts the stored name back into the
    // field.
    if (text.trimmed().isEmpty())
        return;
    std::optional<ProjectCategory> category = selectedCategory();
    if (!category)
        return;
    // The text is sent as typed, leading and trailing spaces included.
    category->name = text;
    m_store->updateCategory(*category);
}

void CategoriesSettingsTab::nameEditingFinished()
{
    // A field left blank shows the name the category kept.
    if (const std::optional<ProjectCategory> category = selectedCategory()) {
        // Rewrites the field only when it differs, so an unchanged field is left alone.
        if (m_nameField->text() != category->name)
            m_nameField->setText(category->name);
    }
}

void CategoriesSettingsTab::setSelectedColor(const QString &colorValue)
{
    std::optional<ProjectCategory> category = selectedCategory();
    if (!category)
        return;
    // The colour is replaced by the raw value given, either a named swatch value or a hex string
    // from the picker.
    category->color = CategoryColor { colorValue };
    m_store->updateCategory(*category);
}

void CategoriesSettingsTab::changeEvent(QEvent *event)
{
    // The m_list check skips the refresh until the list widget has been created.
    if (event->type() == QEvent::PaletteChange && m_list)
        refresh();
    QWidget::changeEvent(event);
}
