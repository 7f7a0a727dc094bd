/*
 * Turns a ButtonKind into the string the style sheet matches and into the colour for content drawn
 * on the button. setButtonKind stores the string from buttonVariantName as a dynamic property,
 * while buttonContentColor works from the kind alone and never looks at the button. A kind
 * therefore needs an entry in both switches.
 */
#include "widgets/common/button_kind.h"

#include <QAbstractButton>
#include <QStyle>

#include "widgets/common/theme.h"

const char* buttonVariantName(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::filled:
      return "filled";
    case ButtonKind::tonal:
      return "tonal";
    case ButtonKind::outlined:
      return "outlined";
    case ButtonKind::segment:
      return "segment";
    case ButtonKind::text:
      return "text";
    case ButtonKind::danger:
      return "danger";
    case ButtonKind::elevated:
      return "elevated";
    case ButtonKind::fab:
      return "fab";
    case ButtonKind::chip:
      return "chip";
    case ButtonKind::card:
      return "card";
    case ButtonKind::navigation:
      return "navigation";
    case ButtonKind::icon:
      return "";
  }
  // Reached only by a value outside the enumerators; it then counts as having no variant.
  return "";
}

void setButtonKind(QAbstractButton* button, ButtonKind kind) {
  if (!button) return;
  const QString name = QString::fromLatin1(buttonVariantName(kind));
  // An unset property reads as an empty string, so asking for icon on a button without a variant
  // ends here, and repeating a kind costs no new polish.
  if (button->property("variant").toString() == name) return;
  // Setting an invalid QVariant removes a dynamic property, so icon leaves no variant behind.
  button->setProperty("variant", name.isEmpty() ? QVariant() : QVariant(name));
  // The sheet matches properties when a widget is polished: a kind set later needs a new polish.
  if (button->testAttribute(Qt::WA_WState_Polished)) {
    QStyle* style = button->style();
    style->unpolish(button);
    style->polish(button);
    button->updateGeometry();
    button->update();
  }
}

// Both flags are false when `checked` is empty. Filled gives onPrimary for empty or true but
// primary for false; fab gives onPrimary only for true.
QColor buttonContentColor(ButtonKind kind, const ColorScheme& c, std::optional<bool> checked) {
  const bool on = checked.value_or(false);
  const bool off = checked.has_value() && !*checked;
  switch (kind) {
    case ButtonKind::filled:
      return off ? c.primary : c.onPrimary;
    case ButtonKind::tonal:
      return off ? c.onSurfaceVariant : c.onSecondaryContainer;
    case ButtonKind::danger:
      return off ? c.onErrorContainer : c.onError;
    case ButtonKind::fab:
      return on ? c.onPrimary : c.onPrimaryContainer;
    case ButtonKind::outlined:
    case ButtonKind::segment:
    case ButtonKind::text:
    case ButtonKind::elevated:
      return on ? c.onSecondaryContainer : c.primary;
    case ButtonKind::chip:
    case ButtonKind::navigation:
    case ButtonKind::icon:
      return on ? c.onSecondaryContainer : c.onSurfaceVariant;
    case ButtonKind::card:
      return on ? c.onSecondaryContainer : c.onSurface;
  }
  return c.onSurface;
}

// Apply it once to raw text: "A & B" becomes "A && B", and a second pass would double the
// ampersands again.
QString literalButtonText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }
