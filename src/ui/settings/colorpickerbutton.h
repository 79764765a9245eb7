#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

// A colour well: shows a colour value and, when clicked, lets the user pick an
// opaque colour. The picking goes through a replaceable chooser so tests can
// answer it without a dialog.
class ColorPickerButton final : public QAbstractButton
{
    Q_OBJECT

public:
    // Returns the chosen colour, or nothing when the user cancelled.
    using Chooser
        = std::function<std::optional<QColor>(const QColor &initial, QWidget *parent, const QString &title)>;

    explicit ColorPickerButton(QWidget *parent = nullptr);

    // The colour value shown ("blue", "#FFD60A"), resolved for the appearance.
    void setColorValue(const QString &value);
    QString colorValue() const { return m_colorValue; }
    QColor shownColor() const;
    // Title of the chooser window and accessible name.
    void setTitle(const QString &title);

    // Replaces the chooser for every picker; an empty function restores the
    // colour dialog (without the alpha channel).
    static void setChooser(Chooser chooser);

    QSize sizeHint() const override;

Q_SIGNALS:
    // An opaque colour the user picked.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();

    QString m_colorValue;
    QString m_title;
};
