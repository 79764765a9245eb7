#pragma once

#include <QAbstractButton>

// A plain button showing a filled circle of a colour value ("blue", "#34C759").
// The colour is resolved for the current appearance each time it is drawn.
class ColorSwatchButton final : public QAbstractButton
{
    Q_OBJECT

public:
    ColorSwatchButton(const QString &colorValue, int diameter, QWidget *parent = nullptr);

    QString colorValue() const { return m_colorValue; }
    // Draws a ring around the circle: the value the edited record holds now.
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    QString m_colorValue;
    int m_diameter;
    bool m_current = false;
};

// A circle of `diameter` filled with a colour value, for list rows.
QIcon colorCircleIcon(const QString &colorValue, int diameter, bool dark);
