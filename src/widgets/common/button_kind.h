#pragma once
// The kinds of button the application style sheet draws (see Theme::styleSheet), and the one way a
// view picks one. A kind is the button's `variant` property; the sheet gives each kind its rest,
// hover, pressed, focus, checked and disabled looks in both schemes, so a view never writes colours
// or borders on a button itself.
//
// QPushButton kinds:
//   filled      the default (no variant, or "filled"): primary with onPrimary. Checkable: primary
//               while checked, surfaceContainerHighest with primary text while not.
//   tonal       secondaryContainer with onSecondaryContainer; an unchecked toggle lies flat
//               (transparent, onSurfaceVariant).
//   outlined    transparent, primary text, an outline; checked: secondaryContainer with
//               onSecondaryContainer (a choice among a few, such as a format or a period).
//   segment     an outlined button that sits flush with its neighbours in a segmented choice.
//   text        transparent with primary text; what every flat QPushButton (setFlat) gets too.
//               Checked: secondaryContainer.
//   danger      error with onError.
//   elevated    surfaceContainerLow with primary text and a resting hairline.
//   fab         primaryContainer with onPrimaryContainer, rounded 16.
//   chip        32 high, rounded 8, outlined, onSurfaceVariant text: filters and breadcrumb steps.
//               Checked: secondaryContainer with onSecondaryContainer, as `Chip` draws itself.
//   card        a clickable card holding its own labels: surfaceContainerLow, onSurface, rounded
//               12, left-aligned, no minimum height of its own. Checked: secondaryContainer.
//   navigation  a row of a side panel or a sheet (sections, groups, filters, entries): transparent,
//               left-aligned, onSurfaceVariant, no minimum height of its own (a row holding its own
//               labels keeps its layout's); checked: secondaryContainer with onSecondaryContainer.
// QToolButton kinds (icon buttons):
//   icon        the default: transparent, onSurfaceVariant; checked: the tonal fill.
//   tonal, filled, outlined as above, for an icon (a checkable filled one is
//               surfaceContainerHighest with a primary icon while unchecked).
//   text        an icon with its text in primary (a link-like row).
//   fab         the floating action button.
// Another kind on a QToolButton draws as the icon button.
//
// Labels inside a card or a navigation row are QLabels and keep the sheet's onSurface colour, which
// reads on every background these kinds paint. An icon is a picture in a fixed colour: take it
// from `buttonContentColor` so that it contrasts with what the kind paints under it.

#include <QColor>
#include <QString>
#include <optional>

class QAbstractButton;
struct ColorScheme;

enum class ButtonKind {
  filled,
  tonal,
  outlined,
  segment,
  text,
  danger,
  elevated,
  fab,
  chip,
  card,
  navigation,
  icon,
};

// The `variant` value of a kind ("" for the defaults: filled on a QPushButton, icon on a
// QToolButton).
const char* buttonVariantName(ButtonKind kind);

// Gives `button` the kind's look: sets its `variant` and, when the button was polished already,
// polishes it again so that the sheet's rules for the new kind apply at once. The sheet reads
// `checkable` at polish too: make a button checkable before it is shown (or set its kind after).
// Best called before the button is shown: a later call may reset a minimum height of its own.
void setButtonKind(QAbstractButton* button, ButtonKind kind);

// A button's text shown as it is: a button takes "&" for a mnemonic ("Action & reflex" would read
// "Action _reflex"), so each is doubled.
QString literalButtonText(QString text);

// The colour a kind draws its label in: the colour for an icon on it. `checked` is empty for a
// button that is not checkable (a checkable filled or tonal button is another colour while off).
QColor buttonContentColor(ButtonKind kind, const ColorScheme& colors,
                          std::optional<bool> checked = std::nullopt);
