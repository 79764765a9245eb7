/*
 * Keeps the chosen cell as a project ID and the start of its local day, plus whether an empty note
 * is being composed for it; every change emits selectionChanged so views re-read it. The document
 * is held by reference, so a removed project only clears the selection once dropIfProjectGone
 * checks for it.
 */
#include "core/matrixselection.h"

#include "model/daykeys.h"

MatrixSelection::MatrixSelection(const TrevalinDocument &document, QObject *parent)
    : QObject(parent), m_document(document)
{ }

bool MatrixSelection::showsNote() const
{
    if (!m_current)
        return false;
    const int index = projectIndex(m_document, m_current->projectID);
    if (index >= 0 && !m_document.projects.at(index).entries.value(dayKey(m_current->day)).comment.isEmpty())
        return true;
    return m_isComposingEmptyNote;
}

void MatrixSelection::select(const QUuid &projectID, const QDateTime &day, bool composingEmptyNote)
{
    // The time is cut to the start of its local day, so two times on the same day select the same
    // cell and match its day key.
    m_current = CellSelection { projectID, startOfLocalDay(day) };
    m_isComposingEmptyNote = composingEmptyNote;
    Q_EMIT selectionChanged();
}

void MatrixSelection::setComposingEmptyNote(bool composing)
{
    if (m_isComposingEmptyNote == composing)
        return;
    m_isComposingEmptyNote = composing;
    Q_EMIT selectionChanged();
}

void MatrixSelection::dropIfProjectGone()
{
    if (!m_current || projectIndex(m_document, m_current->projectID) >= 0)
        return;
    m_current.reset();
    m_isComposingEmptyNote = false;
    Q_EMIT selectionChanged();
}
