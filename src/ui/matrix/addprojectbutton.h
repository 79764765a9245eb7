#pragma once

#include <QAbstractButton>

// The collapsed add row's button: a "plus" at the leading edge of a box
// that fills the padded project column; the whole box is clickable.
class AddProjectButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit AddProjectButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    static constexpr int symbolSize = 14;

protected:
    void paintEvent(QPaintEvent *event) override;
};
