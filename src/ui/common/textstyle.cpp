#include "ui/common/textstyle.h"

#include "ui/common/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>

namespace {

// Sizes relative to a 13-point body text, the proportions of the desktop
// type ramp the layout was drawn with.
qreal relativeSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 26.0 / 13.0;
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    case TextStyle::headline:
    case TextStyle::body:
        return 1.0;
    case TextStyle::caption:
    case TextStyle::captionMonospaced:
        return 10.0 / 13.0;
    }
    return 1.0;
}

// Recomputes the secondary colour from the inherited palette whenever it
// changes; the colour itself is set on the widget, so a guard stops the
// change event that setting it causes.
class SecondaryColorFollower final : public QObject
{
public:
    SecondaryColorFollower(QWidget *widget, QPalette::ColorRole role)
        : QObject(widget), m_widget(widget), m_role(role)
    {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && !m_applying
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        if (!m_widget)
            return;
        // The parent's palette is the inherited one, untouched by our own setting.
        const QPalette inherited
            = m_widget->parentWidget() ? m_widget->parentWidget()->palette() : QApplication::palette();
        QPalette palette = m_widget->palette();
        const QColor color = secondaryTextColor(inherited);
        if (palette.color(m_role) == color)
            return;
        palette.setColor(m_role, color);
        m_applying = true;
        m_widget->setPalette(palette);
        m_applying = false;
    }

    QPointer<QWidget> m_widget;
    QPalette::ColorRole m_role;
    bool m_applying = false;
};

} // namespace

QColor secondaryTextColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(color.alphaF() * (isDarkAppearance(palette) ? 0.55 : 0.5));
    return color;
}

void followSecondaryTextColor(QWidget *widget, QPalette::ColorRole role)
{
    new SecondaryColorFollower(widget, role);
}

QFont textStyleFont(TextStyle style, const QFont &base)
{
    QFont font
        = style == TextStyle::captionMonospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    const qreal factor = relativeSize(style);
    if (base.pointSizeF() > 0) {
        // Captions stay readable on desktops with a small body font.
        qreal size = base.pointSizeF() * factor;
        if (style == TextStyle::caption || style == TextStyle::captionMonospaced)
            size = qMax<qreal>(size, 8.0);
        font.setPointSizeF(size);
    } else if (base.pixelSize() > 0) {
        font.setPixelSize(qMax(9, qRound(base.pixelSize() * factor)));
    }
    switch (style) {
    case TextStyle::largeTitle:
    case TextStyle::title2:
    case TextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    default:
        break;
    }
    return font;
}

void applyTextStyle(QLabel *label, TextStyle style, bool secondary)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(style, QApplication::font()));
    if (secondary)
        followSecondaryTextColor(label, QPalette::WindowText);
}

QLabel *makeStyledLabel(const QString &text, TextStyle style, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    applyTextStyle(label, style, secondary);
    label->setText(text);
    return label;
}

QString literalMnemonicText(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}
