#pragma once

#include "calendar/calendarwindowposition.h"
#include "model/trevalindocument.h"
#include "ui/matrix/matrixgeometry.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class DateNavigator;
class InlineAddProjectRow;
class MatrixRowsView;
class MatrixScrollArea;
class NoteFooter;
class QScrollBar;
class QTimer;
class TimeNavigationActions;
class TimelineHeader;
class TrevalinStore;

// The content of the main window: the date header pinned over the project
// rows, the add row, the note footer and the scroll bars. It lays the
// matrix out, owns the keyboard focus between the day cells and the note
// editor, moves the calendar window through time, and sizes its window to
// the matrix whenever the matrix changes shape.
class TrevalinView final : public QWidget
{
    Q_OBJECT

public:
    explicit TrevalinView(TrevalinStore *store, QWidget *parent = nullptr);
    ~TrevalinView() override;

    TrevalinStore *store() const { return m_store; }

    // The visible dates of the last layout pass.
    const QList<QDateTime> &dates() const { return m_dates; }
    int noteFooterHeight() const;
    int gridContentHeight() const;

    // Keyboard focus among the day cells; none while no cell holds it.
    const std::optional<CellSelection> &focusedCell() const { return m_focusedCell; }
    // Focuses a cell (and selects it in the store when it changes).
    void setFocusedCell(const CellSelection &cell);
    void clearFocusedCell();
    bool noteFocused() const { return m_noteFocused; }
    // `requestFocus` false when the editor itself reports its focus.
    void setNoteFocused(bool focused, bool requestFocus = true);
    const std::optional<CellSelection> &noteReturnSelection() const { return m_noteReturnSelection; }

    void moveFocus(TrevalinGridMove direction, const CellSelection &from);
    void openNote(const CellSelection &cell);
    void returnToCell();

    // Runs the layout pass now instead of on the next turn of the event loop.
    void layoutNow();
    const MatrixLayout &currentLayout() const { return m_layout; }
    const WindowSizeRequest &sizeRequest() const { return m_request; }
    const std::optional<QString> &appliedSignature() const { return m_appliedSignature; }

    // Scrolls so the day cell is in view.
    void scrollToCell(const CellSelection &cell);

    // Moving through time: the window one page (its own length) back or
    // forward, back to today, or to any day. A focused cell keeps its row
    // and column on the new page.
    const CalendarWindowPosition &windowPosition() const { return m_position; }
    void showPreviousPage();
    void showNextPage();
    void showToday();
    void showDay(QDate day);

    TimelineHeader *header() const { return m_header; }
    MatrixRowsView *rowsView() const { return m_rows; }
    InlineAddProjectRow *addRow() const;
    NoteFooter *noteFooter() const { return m_footer; }
    DateNavigator *dateNavigator() const { return m_navigator; }
    // Previous, Next, Today and Go to Date…, for the window's menu.
    TimeNavigationActions *timeNavigation() const { return m_timeNavigation; }
    MatrixScrollArea *scrollArea() const { return m_area; }
    QScrollBar *verticalBar() const;
    QScrollBar *horizontalBar() const;
    // Ticks at the next local midnight, and at least once a minute so that
    // a new time zone or a clock that jumped (after suspend) is noticed.
    QTimer *dayChangeTimer() const { return m_dayChangeTimer; }

Q_SIGNALS:
    // The local day of the store's clock changed: today's column, the
    // streaks and the title count from another day.
    void dayChanged();
    // The window was given a new content size for the signature.
    void windowSizeApplied(const QString &signature, QSize contentSize);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleLayout();
    void revealAnchorDay();
    void moveWindow(const CalendarWindowPosition &position);
    void onProjectsChanged();
    void onProjectEntriesChanged(const QUuid &projectID);
    void onSelectionChanged();
    void applyWindowSize();
    void applyWindowSizeNow();
    void checkDayChange();
    void scheduleDayCheck();

    TrevalinStore *m_store;
    TimelineHeader *m_header;
    MatrixRowsView *m_rows;
    NoteFooter *m_footer;
    MatrixScrollArea *m_area;
    DateNavigator *m_navigator;
    TimeNavigationActions *m_timeNavigation;
    QTimer *m_dayChangeTimer;
    CalendarWindowPosition m_position;
    QDate m_shownDay;

    QList<QDateTime> m_dates;
    MatrixLayout m_layout;
    WindowSizeRequest m_request;
    std::optional<QString> m_appliedSignature;
    bool m_layoutPending = false;

    std::optional<CellSelection> m_focusedCell;
    bool m_noteFocused = false;
    // Until the user or the keyboard scrolls, the matrix keeps today (or the
    // day the window moved to) in view.
    bool m_followAnchor = true;
    bool m_revealingAnchor = false;
    std::optional<CellSelection> m_noteReturnSelection;
    // What the store published last, to tell which of the two changed.
    std::optional<CellSelection> m_lastSelection;
    bool m_lastComposing = false;
};
