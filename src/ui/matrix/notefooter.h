#pragma once

#include <QWidget>

class PlaceholderTextView;
class TrevalinStore;
class TrevalinView;

// The bar under the matrix. While the selected cell has a note, or one is
// being composed, it holds the note editor, which writes every change
// through to the store.
class NoteFooter final : public QWidget
{
    Q_OBJECT

public:
    NoteFooter(TrevalinStore *store, TrevalinView *view, QWidget *parent = nullptr);

    PlaceholderTextView *editor() const { return m_editor; }
    bool showsEditor() const { return m_showsEditor; }

    // Brings the editor in line with the store's selection and note.
    void sync(int days);
    void setHorizontalOffset(int offset);
    // Height of `text` wrapped to `width` in the editor's font.
    qreal measureTextHeight(const QString &text, int width) const;
    // Focuses the editor once it is on screen; `attemptsLeft` more tries, 50 ms apart.
    void requestEditorFocus(int attemptsLeft = 4);
    // Attempts made by the current focus request (tests watch the budget).
    int focusAttempts() const { return m_focusAttempts; }

    static QString editorText(const PlaceholderTextView *editor);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void writeThrough();
    void placeEditor();
    void scheduleFocusAttempt(int attemptsLeft);

    TrevalinStore *m_store;
    TrevalinView *m_view;
    PlaceholderTextView *m_editor;
    int m_days = 0;
    int m_horizontalOffset = 0;
    bool m_showsEditor = false;
    bool m_updatingText = false;
    int m_focusAttempts = 0;
    quint64 m_focusRequest = 0;
};
