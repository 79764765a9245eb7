#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class CopyTexts;

// Asks for a day to move the matrix to ("Go to Date…").
class GoToDateDialog final : public QDialog
{
    Q_OBJECT

public:
    GoToDateDialog(const CopyTexts &texts, QDate initial, QWidget *parent = nullptr);

    QDateEdit *dateEdit() const { return m_dateEdit; }
    QDate date() const;

private:
    QDateEdit *m_dateEdit;
};
