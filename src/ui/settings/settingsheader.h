#pragma once

#include <QWidget>

class QLabel;

// The heading of a settings tab: a title and one line of explanation.
class SettingsHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsHeader(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &explanation);
    QString title() const;
    QString explanation() const;

private:
    QLabel *m_title;
    QLabel *m_explanation;
};
