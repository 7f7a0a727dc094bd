/*
 * Keeps one table that ties each text role to a property value and a colour picked from a scheme,
 * and answers from it both ways. The rules built here go into the application sheet, while setting
 * a role only writes the label's `role` property and has the style match those rules again. Ink
 * bypasses the table and writes the label's own sheet.
 */
#include "widgets/common/text_role.h"

#include <QFont>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <array>

#include "widgets/common/theme.h"

namespace {

// The normal entry must stay first, since lookOf falls back to the front one. Its empty name
// stands for "no property".
constexpr std::array kLooks{
    TextRoleLook{TextRole::normal, "", [](const ColorScheme& c) { return c.onSurface; }},
    TextRoleLook{TextRole::secondary, "secondary",
                 [](const ColorScheme& c) { return c.onSurfaceVariant; }},
    TextRoleLook{TextRole::grey, "grey", [](const ColorScheme& c) { return c.grey600; }},
    TextRoleLook{TextRole::primary, "primary", [](const ColorScheme& c) { return c.primary; }},
    TextRoleLook{TextRole::error, "error", [](const ColorScheme& c) { return c.error; }},
    TextRoleLook{TextRole::danger, "danger", [](const ColorScheme& c) { return c.red700; }},
    TextRoleLook{TextRole::success, "success", [](const ColorScheme& c) { return c.green700; }},
    TextRoleLook{TextRole::warning, "warning", [](const ColorScheme& c) { return c.orange700; }},
    TextRoleLook{TextRole::onPrimaryContainer, "onPrimaryContainer",
                 [](const ColorScheme& c) { return c.onPrimaryContainer; }},
    TextRoleLook{TextRole::onSecondaryContainer, "onSecondaryContainer",
                 [](const ColorScheme& c) { return c.onSecondaryContainer; }},
    TextRoleLook{TextRole::onTertiaryContainer, "onTertiaryContainer",
                 [](const ColorScheme& c) { return c.onTertiaryContainer; }},
    TextRoleLook{TextRole::onErrorContainer, "onErrorContainer",
                 [](const ColorScheme& c) { return c.onErrorContainer; }},
    TextRoleLook{TextRole::onLightInfo, "onLightInfo",
                 [](const ColorScheme&) { return QColor(0x0D, 0x47, 0xA1); }},
};

const TextRoleLook& lookOf(TextRole role) {
  for (const TextRoleLook& look : kLooks)
    if (look.role == role) return look;
  return kLooks.front();
}

void repolish(QWidget* widget) {
  // An unpolished widget needs nothing here: its first polish will read the property as it is
  // then.
  if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
  // A new polish by the sheet puts back the font the widget had at its first polish: a font set
  // since (a bold count-down) is kept.
  const QFont font = widget->font();
  QStyle* style = widget->style();
  // Property selectors are matched when a widget is polished, so a changed property alone would
  // leave the old colour showing.
  style->unpolish(widget);
  style->polish(widget);
  if (widget->font() != font) widget->setFont(font);
  widget->update();
}

}  // namespace

std::span<const TextRoleLook> textRoleLooks() { return kLooks; }

QColor textRoleColor(TextRole role, const ColorScheme& colors) {
  return lookOf(role).color(colors);
}

QString textRoleRules(const ColorScheme& colors) {
  QString rules;
  for (const TextRoleLook& look : kLooks) {
    // Normal gets no rule; the sheet's plain QLabel rule colours it.
    if (!*look.name) continue;
    rules += QStringLiteral("QLabel[role=\"%1\"] { color: %2; }\n")
                 .arg(QLatin1String(look.name), Theme::css(look.color(colors)));
  }
  return rules;
}

void setTextRole(QWidget* label, TextRole role) {
  if (!label) return;
  const QString name = QString::fromLatin1(lookOf(role).name);
  // A label without the property reads as an empty string, which equals normal's name, so setting
  // normal on it stops here.
  if (label->property("role").toString() == name) return;
  // An invalid QVariant removes the dynamic property.
  label->setProperty("role", name.isEmpty() ? QVariant() : QVariant(name));
  repolish(label);
}

void setTextInk(QWidget* label, const QColor& color) {
  if (!label) return;
  const QString sheet =
      color.isValid() ? QStringLiteral("color: %1; background: transparent;").arg(Theme::css(color))
                      : QString();
  // Replaces the label's whole sheet, so other rules set on it are lost.
  if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
}
