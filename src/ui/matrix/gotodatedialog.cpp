/*
 * Builds a dialog with one labelled date field and OK and Cancel buttons, all labelled from the
 * catalog. The field shows a four-digit year and accepts only days within the calendar window's
 * first and last day. The caller reads date() after the dialog is accepted.
 */
#include "ui/matrix/gotodatedialog.h"

#include "calendar/calendarwindowposition.h"
#include "copy/copytexts.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

GoToDateDialog::GoToDateDialog(const CopyTexts &texts, QDate initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("goToDateDialog"));
    setWindowTitle(texts.text(QStringLiteral("goToDate.title")));

    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("goToDateEdit"));
    m_dateEdit->setCalendarPopup(true);
    // Four-digit years: a short "yy" would read 1/1/25 as 1925.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // For example, "M/d/yy" becomes "M/d/yyyy". A format that already contains "yyyy" is left
    // alone, so it is never expanded twice.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    m_dateEdit->setDisplayFormat(format);
    // Only days a day key can name; the edit refuses anything else as typed.
    m_dateEdit->setDateRange(CalendarWindowPosition::firstDay(), CalendarWindowPosition::lastDay());
    m_dateEdit->setDate(initial);

    auto *label = new QLabel(texts.text(QStringLiteral("goToDate.label")), this);
    // Plain text, so catalog strings are never read as rich text.
    label->setTextFormat(Qt::PlainText);
    // The buddy makes a mnemonic in the label move focus to the date field.
    label->setBuddy(m_dateEdit);
    m_dateEdit->setAccessibleName(label->text());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Labels from the catalog replace Qt's own button texts.
    buttons->button(QDialogButtonBox::Ok)->setText(texts.text(QStringLiteral("button.ok")));
    buttons->button(QDialogButtonBox::Cancel)->setText(texts.text(QStringLiteral("button.cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(label, m_dateEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QDate GoToDateDialog::date() const
{
    // Returns the date currently in the field, whether or not the dialog was accepted.
    return m_dateEdit->date();
}
