#pragma once

#include <QPlainTextEdit>

#include <functional>

// The note editor: plain text only, draws a placeholder while empty and
// hands Tab and Shift-Tab to a callback instead of inserting a tab.
class PlaceholderTextView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PlaceholderTextView(QWidget *parent = nullptr);

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    void setOnTab(std::function<void()> onTab) { m_onTab = std::move(onTab); }

    // Whether the key is a Tab this view takes over (Ctrl-Tab stays with the system).
    static bool isTabKey(const QKeyEvent *event);

Q_SIGNALS:
    // Keyboard focus came or went for good (not for a menu or another window).
    void editingFocusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    QString m_placeholder;
    std::function<void()> m_onTab;
};
