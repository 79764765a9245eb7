#pragma once

#include <QObject>

class QDBusConnection;
class QDBusPendingCallWatcher;
class QPalette;
class QDBusVariant;

// The one place that decides between the light and the dark appearance:
// dark when the palette's window text is lighter than its window.
bool isDarkAppearance(const QPalette &palette);

// Follows the desktop's light or dark choice as the freedesktop settings
// portal reports it (org.freedesktop.appearance color-scheme). Qt 6.4's
// platform themes take the palette from the desktop theme only, so on GNOME
// a desktop set to dark still gets a light palette: then this hands the
// application a dark one, and takes it back when the desktop turns light.
// A palette that is already dark is left alone, and so is everything when
// no portal answers.
class Appearance final : public QObject
{
    Q_OBJECT

public:
    // The portal's values; anything else it sends counts as no preference.
    enum class ColorScheme : uint { noPreference = 0, preferDark = 1, preferLight = 2 };
    Q_ENUM(ColorScheme)

    static constexpr const char *portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *portalInterface = "org.freedesktop.portal.Settings";
    static constexpr const char *appearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char *colorSchemeKey = "color-scheme";

    explicit Appearance(QObject *parent = nullptr);
    ~Appearance() override;
    Q_DISABLE_COPY_MOVE(Appearance)

    // Asks the portal on the session bus (or `bus`) once, without blocking,
    // and listens for changes.
    void followDesktop();
    void followDesktop(const QDBusConnection &bus);

    ColorScheme desktopColorScheme() const { return m_scheme; }
    // Whether changes of the desktop's choice reach this object.
    bool isListening() const { return m_listening; }
    // Whether the application palette is ours rather than the platform theme's.
    bool overridesPalette() const { return m_overriding; }
    // Applies a preference as if the portal had sent it.
    void applyColorScheme(ColorScheme scheme);

    // The palette handed to the application when the desktop prefers dark.
    static QPalette darkPalette();
    // A portal value (possibly wrapped in variants, as Read returns it).
    static ColorScheme colorSchemeFromVariant(const QVariant &value);

Q_SIGNALS:
    void desktopColorSchemeChanged(Appearance::ColorScheme scheme);

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void onReadFinished(QDBusPendingCallWatcher *watcher);

    ColorScheme m_scheme = ColorScheme::noPreference;
    bool m_overriding = false;
    bool m_listening = false;
    // A change signal that beat the first answer wins over it.
    bool m_heardChange = false;
};
