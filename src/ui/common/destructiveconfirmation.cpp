#include "ui/common/destructiveconfirmation.h"

#include "ui/common/colorcontrast.h"
#include "ui/common/plaintext.h"

#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

std::function<void(QMessageBox *)> &observer()
{
    static std::function<void(QMessageBox *)> current;
    return current;
}

} // namespace

QColor destructiveTextColor(const QPalette &palette)
{
    // The destructive red of the GNOME palette, lightened or darkened to the theme.
    return standingOut(QColor(0xE0, 0x1B, 0x24), { palette.color(QPalette::Button) }, 4.5);
}

bool confirmDestructiveAction(QWidget *parent, const QString &question, const QString &detail,
    const QString &actionText)
{
    QMessageBox box(parent);
    // No style pictures: they are full-colour beside the one-colour icons.
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(actionText);
    // The question names the user's project: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(question + QStringLiteral("\n\n") + detail);
    QPushButton *action = box.addButton(menuText(actionText), QMessageBox::DestructiveRole);
    action->setObjectName(QStringLiteral("destructiveButton"));
    QPalette red = action->palette();
    red.setColor(QPalette::ButtonText, destructiveTextColor(red));
    action->setPalette(red);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    cancel->setIcon(QIcon());
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    if (observer()) {
        QTimer::singleShot(0, &box, [&box] {
            if (observer())
                observer()(&box);
        });
    }
    box.exec();
    // Back to the window it was asked from, also where no window manager does it.
    if (parent)
        parent->window()->activateWindow();
    return box.clickedButton() == action;
}

void setDestructiveConfirmationObserver(std::function<void(QMessageBox *)> observer)
{
    ::observer() = std::move(observer);
}
