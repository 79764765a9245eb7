#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class TrevalinStore;

// The header row of the matrix: the project column title and one date cell
// per visible day. Pinned above the rows; scrolls sideways with them.
class TimelineHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineHeader(TrevalinStore *store, QWidget *parent = nullptr);

    void setDates(const QList<QDateTime> &dates);
    const QList<QDateTime> &dates() const { return m_dates; }
    void setHorizontalOffset(int offset);
    int horizontalOffset() const { return m_horizontalOffset; }
    // Room at the end of the project title left to widgets laid over it.
    void setTitleTrailingSpace(int width);
    TrevalinStore *store() const { return m_store; }

    // Rectangle of the project title (-1) or of a date column, in widget coordinates.
    QRect columnRect(int column) const;
    QString projectTitle() const;
    // The months the visible days fall in, under the title, so a page back
    // in time says where it is: "December 2026", "Nov – Dec 2026".
    QString monthsText() const;
    QString dateAccessibleText(int column) const;

Q_SIGNALS:
    void datesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TrevalinStore *m_store;
    QList<QDateTime> m_dates;
    int m_horizontalOffset = 0;
    int m_titleTrailingSpace = 0;
};
