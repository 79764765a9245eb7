#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QMessageBox;
class QPalette;
class QWidget;

// Asks before an action that cannot be undone. The button that goes ahead
// has the destructive role and a red text that stays readable on the
// palette's buttons; Cancel is the default, so Return or Escape keep the data.
// True when the user chose the action.
bool confirmDestructiveAction(QWidget *parent, const QString &question, const QString &detail,
    const QString &actionText);

// The red of destructive buttons, at least 4.5:1 against the palette's buttons.
QColor destructiveTextColor(const QPalette &palette);

// Lets tests see (and answer) each confirmation box once it is open, instead
// of its modal loop waiting for a person; empty restores the plain dialog.
void setDestructiveConfirmationObserver(std::function<void(QMessageBox *)> observer);
