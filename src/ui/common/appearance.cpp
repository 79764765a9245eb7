/*
 * Tracks the desktop's colour-scheme preference over D-Bus and swaps the application palette to
 * match. followDesktop subscribes to the portal's SettingChanged signal and starts one
 * asynchronous Read. Either answer goes through colorSchemeFromVariant into applyColorScheme. That
 * method installs darkPalette only when dark is preferred over a light palette, and restores the
 * platform palette otherwise. m_heardChange lets a change signal that arrives before the Read
 * answer win over it.
 */
#include "ui/common/appearance.h"

#include <QApplication>
#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPalette>

bool isDarkAppearance(const QPalette &palette)
{
    // Only lightness is compared, so equal lightness of text and window counts as light.
    return palette.color(QPalette::WindowText).lightnessF() > palette.color(QPalette::Window).lightnessF();
}

Appearance::Appearance(QObject *parent) : QObject(parent) { }

Appearance::~Appearance() = default;

void Appearance::followDesktop()
{
    followDesktop(QDBusConnection::sessionBus());
}

void Appearance::followDesktop(const QDBusConnection &bus)
{
    // Without a connected bus nothing is subscribed or read, so m_listening stays false and the
    // scheme stays noPreference.
    if (!bus.isConnected())
        return;
    const QString service = QLatin1String(portalService);
    const QString path = QLatin1String(portalPath);
    const QString interface = QLatin1String(portalInterface);
    QDBusConnection connection(bus);
    // QtDBus finds the slot's argument types by name: unregistered, the
    // subscription fails without a word.
    qRegisterMetaType<QDBusVariant>();
    m_listening = connection.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    // Asynchronous: a portal that has to be started first must not hold up
    // the first window; the palette follows when the answer comes.
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << QString(QLatin1String(appearanceNamespace)) << QString(QLatin1String(colorSchemeKey));
    // The watcher is parented to this object, and onReadFinished disposes of it once the call
    // finishes.
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &Appearance::onReadFinished);
}

void Appearance::onReadFinished(QDBusPendingCallWatcher *watcher)
{
    // deleteLater is used because the watcher is still emitting finished while this runs.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    // No portal, or one without this setting: the platform theme decides.
    if (reply.isError() || m_heardChange)
        return;
    applyColorScheme(colorSchemeFromVariant(reply.argumentAt(0)));
}

void Appearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != QLatin1String(appearanceNamespace) || key != QLatin1String(colorSchemeKey))
        return;
    m_heardChange = true;
    applyColorScheme(colorSchemeFromVariant(value.variant()));
}

Appearance::ColorScheme Appearance::colorSchemeFromVariant(const QVariant &value)
{
    // Read answers with the value wrapped once more than the signal carries it.
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    // A value that is not a number, or is above preferLight, falls back to noPreference. For
    // example, 5 gives noPreference and 1 gives preferDark.
    if (!ok || number > uint(ColorScheme::preferLight))
        return ColorScheme::noPreference;
    return ColorScheme(number);
}

void Appearance::applyColorScheme(ColorScheme scheme)
{
    // The signal fires only on a real change of scheme, but the palette logic below runs on every
    // call.
    const bool changed = scheme != m_scheme;
    m_scheme = scheme;
    if (scheme == ColorScheme::preferDark) {
        // The dark palette goes in once, and only over a light palette. A theme that is already
        // dark keeps its own colours, and m_overriding stays false.
        if (!m_overriding && !isDarkAppearance(QApplication::palette())) {
            m_overriding = true;
            QApplication::setPalette(darkPalette());
        }
    } else if (m_overriding) {
        // An empty palette hands the application back to the platform theme.
        m_overriding = false;
        QApplication::setPalette(QPalette());
    }
    if (changed)
        Q_EMIT desktopColorSchemeChanged(scheme);
}

QPalette Appearance::darkPalette()
{
    // Close to the dark GTK theme, so the window sits well among the
    // desktop's own dark applications.
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xEE, 0xEE, 0xEC);
    const QColor base(0x2D, 0x2D, 0x2D);
    const QColor button(0x3C, 0x3C, 0x3C);
    const QColor dimmedText(0x91, 0x91, 0x90);

    // This is QPalette's nine-colour constructor: window text, button, light, dark, mid, text,
    // bright text, base and window. The three button shades are derived from the button colour.
    QPalette palette(text, button, button.lighter(135), button.darker(160), button.darker(125), text,
        QColor(Qt::white), base, window);
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Shadow, QColor(0x1B, 0x1B, 0x1B));
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Link, QColor(0x62, 0xA0, 0xEA));
    palette.setColor(QPalette::LinkVisited, QColor(0xB1, 0x84, 0xE0));
    palette.setColor(QPalette::ToolTipBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::ToolTipText, text);
    QColor placeholder = text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);

    // Disabled text of every kind is dimmed alike, and disabled input fields take the window
    // colour as their base.
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, dimmedText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4A, 0x4A, 0x4A));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmedText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    return palette;
}
