#pragma once

#include "model/trevalindocument.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class InlineAddProjectRow;
class QHelpEvent;
class QLineEdit;
class TrevalinStore;
class TrevalinView;

// The scrolling part of the matrix: one painted row per project (only the
// rows on screen are painted) and the add row below them. Holds the keyboard
// focus of the day cells and the rename field of the project cells.
class MatrixRowsView final : public QWidget
{
    Q_OBJECT

public:
    // Column -1 is the project column; 0.. are the visible dates.
    struct Hit
    {
        int row = -1;
        int column = -1;
        bool onName = false; // on the project name's button
    };

    MatrixRowsView(TrevalinStore *store, TrevalinView *view, QWidget *parent = nullptr);

    TrevalinStore *store() const { return m_store; }
    TrevalinView *view() const { return m_view; }
    // The projects in row order, as the store last published them.
    const QList<TrackedProject> &rows() const { return m_rows; }
    const QList<QDateTime> &dates() const;
    // Re-reads and re-sorts every project (the list, a name or a category changed).
    void refreshRows();
    // Re-reads one project whose days changed; the order stays as it is.
    void refreshProject(const QUuid &projectID);
    // The project's days are about to be edited: its row lets go of them
    // until refreshProject, so the edit does not copy them.
    void releaseProjectDays(const QUuid &projectID);
    // The visible dates changed: columns moved under the painted items.
    void refreshColumns();

    void setOffsets(int horizontal, int vertical);
    int horizontalOffset() const { return m_horizontalOffset; }
    int verticalOffset() const { return m_verticalOffset; }

    int rowOf(const QUuid &projectID) const;
    int columnOf(const QDateTime &day) const;
    // In widget coordinates.
    QRect cellRect(int row, int column) const;
    QRect nameRect(int row) const;
    std::optional<Hit> hitTest(QPoint position) const;

    InlineAddProjectRow *addRow() const { return m_addRow; }
    QLineEdit *renameField() const { return m_renameField; }
    std::optional<QUuid> renamingProject() const { return m_renamingProject; }
    void beginRename(int row);
    void commitRename();
    // Closes the field and keeps the name as it was (Escape).
    void cancelRename();

    // Puts the focus ring on the selected cell, else today's of the first
    // row, unless a cell has it already.
    void focusDefaultCell();

    // Click on a day cell: focus it, then switch its mark.
    void toggle(const CellSelection &cell);

Q_SIGNALS:
    // The painted rows or columns changed (accessibility drops its items).
    void itemsChanged();
    // A double click on a project cell, or History… in its menu.
    void historyRequested(const QUuid &projectID);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    // Hides the field, giving its focus back to the matrix.
    void closeRenameField();
    void showToolTip(QHelpEvent *event);
    std::optional<CellSelection> defaultFocusCell() const;

    TrevalinStore *m_store;
    TrevalinView *m_view;
    QList<TrackedProject> m_rows;
    // Where each project stands: its row, and its place in the store's document.
    struct Position
    {
        int row = -1;
        qsizetype documentIndex = -1;
    };
    QHash<QUuid, Position> m_positions;
    bool m_idsAreUnique = true;
    int m_horizontalOffset = 0;
    int m_verticalOffset = 0;
    std::optional<Hit> m_pressed;
    InlineAddProjectRow *m_addRow;
    QLineEdit *m_renameField;
    std::optional<QUuid> m_renamingProject;
    QElapsedTimer m_renameClicked; // when a click on a name began the rename
};
