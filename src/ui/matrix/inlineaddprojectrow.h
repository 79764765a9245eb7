#pragma once

#include <QWidget>

class AddProjectButton;
class QLineEdit;
class TrevalinStore;
class MatrixRowsView;

// The last row of the matrix. Collapsed it shows a plus button; opened, a
// name field, with the day columns lit like an empty row. Return adds the
// project, Escape gives up; losing focus keeps the typed name.
class InlineAddProjectRow final : public QWidget
{
    Q_OBJECT

public:
    InlineAddProjectRow(TrevalinStore *store, MatrixRowsView *rows);

    bool isExpanded() const { return m_expanded; }
    QString name() const;
    AddProjectButton *addButton() const { return m_button; }
    QLineEdit *nameField() const { return m_field; }

    void expand();
    void collapse();
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeChildren();
    void updateTexts();
    QRect stackRect() const;

    TrevalinStore *m_store;
    MatrixRowsView *m_rows;
    AddProjectButton *m_button;
    QLineEdit *m_field;
    bool m_expanded = false;
};
