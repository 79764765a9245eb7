#pragma once

#include "model/trevalindocument.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class CopyTexts;
class ColorPickerButton;
class ColorSwatchButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;
class TrevalinStore;

// The category editor: the list of categories with add and delete, and the
// name and colour of the selected one. Every edit goes through the store.
class CategoriesSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    explicit CategoriesSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);

    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid> &id);

    // The stored value of each swatch, in the order shown.
    static const QStringList &swatchColorValues();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::optional<ProjectCategory> selectedCategory() const;
    void refresh();
    void refreshTexts();
    void refreshList();
    void refreshDetail();
    void listSelectionChanged();
    void addCategory();
    void deleteSelected();
    void nameEdited(const QString &text);
    void nameEditingFinished();
    void setSelectedColor(const QString &colorValue);

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    std::optional<QUuid> m_selectedID;
    bool m_refreshing = false;

    QListWidget *m_list = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QStackedWidget *m_detail = nullptr;
    QLabel *m_placeholder = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_colorHeading = nullptr;
    QList<ColorSwatchButton *> m_swatches;
    QLabel *m_customColorLabel = nullptr;
    ColorPickerButton *m_customColor = nullptr;
};
