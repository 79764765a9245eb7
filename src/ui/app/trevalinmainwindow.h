#pragma once

#include <QMainWindow>
#include <QPointer>

class AboutDialog;
#include "ui/app/keyboardshortcutsdialog.h"
class ErrorAlert;
#include "ui/app/onboardingsheet.h"
class QAction;
class QMenu;
class QToolButton;
#include "ui/settings/trevalinsettingsview.h"
class TrevalinStore;
class TrevalinView;

// The main window: the matrix view, the settings button, the menus, the
// error alert and the onboarding sheet, all on the application's one store.
class TrevalinMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 905;
    static constexpr int defaultHeight = 292;

    explicit TrevalinMainWindow(TrevalinStore *store, QWidget *parent = nullptr);
    ~TrevalinMainWindow() override;

    TrevalinStore *store() const { return m_store; }
    TrevalinView *view() const { return m_view; }
    ErrorAlert *errorAlert() const { return m_errorAlert; }
    OnboardingSheet *onboardingSheet() const { return m_onboarding; }
    TrevalinSettingsView *settingsView() const { return m_settings; }
    QToolButton *settingsButton() const;
    QAction *exportAction() const { return m_exportAction; }
    QAction *settingsAction() const { return m_settingsAction; }
    QAction *fullScreenAction() const { return m_fullScreenAction; }
    QAction *quitAction() const { return m_quitAction; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }

    // Opens the one settings window, creating it the first time.
    void openSettings();
    void openAbout();
    AboutDialog *aboutDialog() const;
    // Help → Keyboard Shortcuts (F1, Ctrl+?): the one window, made the first time.
    void openKeyboardShortcuts();
    KeyboardShortcutsDialog *keyboardShortcutsDialog() const { return m_shortcuts; }
    // Every key the window answers and what it does, for that window.
    QList<KeyboardShortcutsDialog::Entry> shortcutEntries() const;
    QMenu *projectMenu() const { return m_projectMenu; }
    // Full screen on and off for whichever window is active; nothing without one.
    static void toggleFullScreenOfActiveWindow();
    // Sizes the window for the matrix on its screen (the whole window of days
    // where there is room) and keeps the whole frame inside the screen's
    // available area.
    void fitToScreen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    // The Project menu for the row the keyboard is on, made as it opens.
    void fillProjectMenu();
    void updateTexts();
    void updateOnboarding();
    void keepInsideScreen();

    TrevalinStore *m_store;
    TrevalinView *m_view;
    ErrorAlert *m_errorAlert;
    QPointer<OnboardingSheet> m_onboarding;
    QPointer<TrevalinSettingsView> m_settings;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_projectMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_shortcutsAction = nullptr;
    QPointer<KeyboardShortcutsDialog> m_shortcuts;
    QPointer<AboutDialog> m_about;
    QAction *m_exportAction = nullptr;
    QAction *m_exportCsvAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_settingsAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_toolbarSettingsAction = nullptr;
    bool m_fittedOnce = false;
};
