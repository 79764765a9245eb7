#include "ui/matrix/inlinenamefield.h"

#include <QKeyEvent>

InlineNameField::InlineNameField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

namespace {

bool isPagingKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
}

} // namespace

bool InlineNameField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isPagingKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void InlineNameField::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    // Emitting returnPressed may have closed the field; the key is used up
    // either way, also when a blank name left the field open.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || isPagingKey(event))
        event->accept();
}
