#pragma once

// Accessibility for the sheet's own widgets: the day buttons report their
// value and hint, and the decorative badges are hidden. Safe to call often.
void installOnboardingAccessibility();
