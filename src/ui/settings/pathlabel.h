#pragma once

#include <QPlainTextEdit>

// A file path in small monospaced type that wraps anywhere, shows at most
// two lines and can be selected and copied.
class PathLabel final : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 2;

    explicit PathLabel(QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return toPlainText(); }
    int shownLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateHeight();
};
