#pragma once
// The one way a view colours a label's text. The application style sheet gives every QLabel the
// scheme's onSurface, and a sheet wins over a palette: a colour set through a label's palette is
// never painted. A label names the role of its text instead (its `role` property, which the sheet
// styles in both schemes and which follows a live switch of the scheme); a colour that carries
// data rather than a role (a card's suit, a chart's hue) goes into the label's own sheet.

#include <QColor>
#include <QString>
#include <span>

class QWidget;
struct ColorScheme;

enum class TextRole {
  normal,     // onSurface, what every label has
  secondary,  // onSurfaceVariant: captions, subtitles, headers of a board
  grey,       // the scheme's grey of hints and empty states
  primary,
  error,
  danger,   // red 700: a running-out clock, a failed result
  success,  // green 700: a passed result
  warning,  // orange 700: a pending pick
  onPrimaryContainer,
  onSecondaryContainer,
  onTertiaryContainer,
  onErrorContainer,
  onLightInfo,  // dark blue on the fixed light blue of an information banner, in both schemes
};

struct TextRoleLook {
  TextRole role;
  const char* name;  // the `role` value; empty for normal
  QColor (*color)(const ColorScheme& colors);
};

// Every role, each with the colour the sheet gives it.
std::span<const TextRoleLook> textRoleLooks();

QColor textRoleColor(TextRole role, const ColorScheme& colors);

// The sheet's rules for the roles (one `QLabel[role="…"]` rule each).
QString textRoleRules(const ColorScheme& colors);

// Gives `label` the role's colour; polishes it again when it was polished already, so that a role
// changed while shown applies at once. Setting the role it has is free.
void setTextRole(QWidget* label, TextRole role);

// A fixed colour that is not a role of the scheme, as the label's own sheet (which wins over the
// application's and over the label's role). It does not follow a switch of the scheme: the caller
// sets it again. An invalid colour takes it away, and the role shows again.
void setTextInk(QWidget* label, const QColor& color);
