#pragma once

#include <QLineEdit>

// A project name field of the setup card. The card is the field's own
// background colour, so the style's faint frame would leave the field
// invisible in dark themes: it draws an outline that stands out 3:1
// against both, and a stronger one while it has focus.
class OnboardingNameField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit OnboardingNameField(QWidget *parent = nullptr);

    // The outline's colour for `palette`, focused or not.
    static QColor outlineColor(const QPalette &palette, bool focused);
    static constexpr int focusedOutlineWidth = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
};
