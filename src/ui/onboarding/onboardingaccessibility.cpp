/*
 * Gives the onboarding sheet's day buttons and badge picture their own accessibility interfaces,
 * through a factory Qt consults by class name. A mark button reports as a button. Its value comes
 * from the button's stored accessible value, and its help and description come from its stored
 * hint. It offers a press action that clicks it. The badge pair gets no role and is flagged
 * invisible. installOnboardingAccessibility registers the factory only once, however many widgets
 * call it.
 */
#include "ui/onboarding/onboardingaccessibility.h"

#include "ui/onboarding/onboardingmarkbutton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class MarkButtonAccessible final : public QAccessibleWidget
{
public:
    explicit MarkButtonAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) { }

    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because the factory builds this interface only for widgets whose class
        // name is OnboardingMarkButton.
        const auto *button = static_cast<const OnboardingMarkButton *>(widget());
        switch (kind) {
        case QAccessible::Value:
            return button->accessibleValue();
        case QAccessible::Help:
        case QAccessible::Description:
            return button->accessibleHint();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override
    {
        // Press is listed first, ahead of any actions the base widget offers.
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Clicking a checkable button flips it and emits toggled, just as a mouse click does.
        if (action == pressAction())
            static_cast<OnboardingMarkButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Pictures that only decorate are left out for assistive technology.
class DecorativeAccessible final : public QAccessibleWidget
{
public:
    explicit DecorativeAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Keeping the base state but setting invisible lets assistive tools skip the picture.
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *onboardingAccessibleFactory(const QString &className, QObject *object)
{
    // A null result leaves the object to other factories or to Qt's default interfaces.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("OnboardingMarkButton"))
        return new MarkButtonAccessible(widget);
    if (className == QLatin1String("OnboardingBadgePair"))
        return new DecorativeAccessible(widget);
    return nullptr;
}

} // namespace

void installOnboardingAccessibility()
{
    // A function-local static is initialised once, so the factory is installed on the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(onboardingAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
