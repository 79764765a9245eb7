#pragma once

#include "model/trevalindocument.h"

#include <QObject>

#include <optional>

// The cell the user works on and whether an empty note is being written for
// it. Only views read it; it is never saved.
class MatrixSelection final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isComposingEmptyNote READ isComposingEmptyNote WRITE setComposingEmptyNote NOTIFY
            selectionChanged)

public:
    explicit MatrixSelection(const TrevalinDocument &document, QObject *parent = nullptr);

    const std::optional<CellSelection> &current() const { return m_current; }
    bool isComposingEmptyNote() const { return m_isComposingEmptyNote; }
    // The note editor shows for a selected day with a note, or one being written.
    bool showsNote() const;

    void select(const QUuid &projectID, const QDateTime &day, bool composingEmptyNote);
    void setComposingEmptyNote(bool composing);
    // Clears the selection when its project is no longer in the document.
    void dropIfProjectGone();

Q_SIGNALS:
    void selectionChanged();

private:
    const TrevalinDocument &m_document;
    std::optional<CellSelection> m_current;
    bool m_isComposingEmptyNote = false;
};
