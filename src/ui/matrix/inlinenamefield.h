#pragma once

#include <QLineEdit>

// A name field laid over the matrix (the add row, the rename of a project
// cell). Return and Enter confirm it and end there: QLineEdit passes them on
// to its parents, and the matrix under the field would take them as a click
// on a day cell. Page Up and Page Down stay in the field too: as the window's
// paging shortcuts they would move the matrix under a name being typed.
class InlineNameField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit InlineNameField(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
