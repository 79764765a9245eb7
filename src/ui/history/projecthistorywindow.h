#pragma once

#include <QDialog>
#include <QUuid>

class HeatmapView;
class MonthSharesView;
class QLabel;
class QToolButton;
class TrevalinStore;

// One project's history: a year's heatmap with previous and next year, the
// streaks and counts, and the share of counted days per month. Follows the
// store live and closes itself when the project is deleted.
class ProjectHistoryWindow final : public QDialog
{
    Q_OBJECT

public:
    ProjectHistoryWindow(TrevalinStore *store, const QUuid &projectID, QWidget *parent = nullptr);
    // Shows the project's history window, raising the one already open.
    static ProjectHistoryWindow *open(TrevalinStore *store, const QUuid &projectID, QWidget *parent);

    QUuid projectID() const { return m_projectID; }
    int year() const { return m_year; }
    void showYear(int year);

    HeatmapView *heatmap() const { return m_heatmap; }
    MonthSharesView *monthShares() const { return m_monthShares; }
    QToolButton *previousYearButton() const { return m_previousYear; }
    QToolButton *nextYearButton() const { return m_nextYear; }
    // The figures, top to bottom: current streak, longest streak, this month, this year, ever.
    QList<QLabel *> figureLabels() const { return m_figures; }

private:
    void refresh();

    TrevalinStore *m_store;
    QUuid m_projectID;
    int m_year;
    QLabel *m_title;
    QLabel *m_yearLabel;
    QToolButton *m_previousYear;
    QToolButton *m_nextYear;
    HeatmapView *m_heatmap;
    QLabel *m_monthSharesHeading;
    MonthSharesView *m_monthShares;
    QList<QLabel *> m_figures;
};
