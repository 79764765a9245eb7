#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class CopyTexts;
class OnboardingMarkButton;
class OnboardingPicture;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TrevalinStore;

// The first-run sheet: two explanatory pages and the setup page on which the
// user names two projects and marks the last three days. Nothing is written
// until Start; the main window shows it modally while the store needs
// onboarding, and Escape does not dismiss it.
class TrevalinOnboardingView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 440;
    static constexpr int pageCount = 3;

    explicit TrevalinOnboardingView(TrevalinStore *store, QWidget *parent = nullptr);

    int step() const { return m_step; }
    // The names as typed, and per project the days worked (two days ago, yesterday, today).
    const QStringList &names() const { return m_names; }
    const QList<QList<bool>> &worked() const { return m_worked; }

    OnboardingPicture *purposePicture() const { return m_picture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildExplanationPage(QWidget *picture, QLabel *&title, QLabel *&body);
    QWidget *buildSetupPage();
    QWidget *buildNavigationBar();
    void setStep(int step);
    void goForward();
    void start();
    void refreshTexts();
    void refreshNavigation();
    void refreshMarkButtons(int project);
    void refreshPicture();
    QString dayLabel(int day) const;
    QString placeholder(int project) const;
    void leaveReturnToTheSheet(QWidget *button);

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    int m_step = 0;
    bool m_completed = false;
    QStringList m_names { QString(), QString() };
    QList<QList<bool>> m_worked { { false, false, false }, { false, false, false } };

    QStackedWidget *m_pages = nullptr;
    OnboardingPicture *m_picture = nullptr;
    QLabel *m_purposeTitle = nullptr;
    QLabel *m_purposeBody = nullptr;
    QLabel *m_markTitle = nullptr;
    QLabel *m_markBody = nullptr;
    QLabel *m_setupTitle = nullptr;
    QLabel *m_setupBody = nullptr;
    QLabel *m_projectHeader = nullptr;
    QList<QLabel *> m_dayHeaders;
    QList<QLineEdit *> m_nameFields;
    QList<QList<OnboardingMarkButton *>> m_markButtons;
    QLabel *m_footnote = nullptr;
    QPushButton *m_backButton = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_forwardButton = nullptr;
};
