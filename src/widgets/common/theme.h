#pragma once
// The application's look: a Material-3-like colour scheme grown from one seed colour (blue), in a
// light and a dark form, applied to the whole application through its QPalette and one style sheet.
//
// `Theme::instance()` is the one theme of the process. Switching its mode while the application
// runs updates every open window at once (the palette and the style sheet are re-applied, which
// repolishes and repaints every widget); widgets that paint themselves read
// `Theme::instance().colors()` in their paint events and connect to `changed` when they cache
// anything colour-dependent. Nothing a widget holds (text typed into a field, scroll positions,
// selections) is touched by a switch.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStyle>

#include "models/theme_mode.h"

// The colour roles of the scheme, named as Material 3 names them, plus the fixed Material shades
// that screens use for meaning rather than for decoration (red 700 for network failures, green for
// success, …).
struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor inverseSurface, onInverseSurface;
  QColor outline, outlineVariant, shadow, scrim;

  // Fixed Material shades, the same in both schemes (but the grey of secondary texts).
  QColor red700{0xD3, 0x2F, 0x2F};
  QColor green700{0x38, 0x8E, 0x3C};
  QColor orange700{0xF5, 0x7C, 0x00};
  QColor amber700{0xFF, 0xA0, 0x00};
  // The grey of secondary texts: Material grey 600 reads at under 4.5:1 on the light surfaces and
  // on the dark ones, so each scheme takes the nearest grey that reads (grey 700 on light, grey
  // 400 on dark).
  QColor grey600{0x61, 0x61, 0x61};

  // Builds the scheme of `seed` for the given brightness.
  static ColorScheme fromSeed(const QColor& seed, bool dark);
};

// The Material 3 type scale (sizes in logical pixels).
enum class TextStyle {
  DisplaySmall,
  HeadlineMedium,
  HeadlineSmall,
  TitleLarge,
  TitleMedium,
  TitleSmall,
  BodyLarge,
  BodyMedium,
  BodySmall,
  LabelLarge,
  LabelMedium,
  LabelSmall,
};

class Theme : public QObject {
  Q_OBJECT
 public:
  static Theme& instance();

  // The seed of both schemes: Material blue.
  static QColor seedColor() { return QColor(0x21, 0x96, 0xF3); }

  ThemeMode mode() const { return _mode; }
  // True once the palette and style sheet of the current mode are the application's.
  bool applied() const { return _applied; }
  // Switches the scheme; in System mode the scheme follows the desktop's light or dark preference.
  void setMode(ThemeMode mode);
  bool isDark() const { return _colors.dark; }
  const ColorScheme& colors() const { return _colors; }

  // The font of a type-scale style, based on the application font's family.
  static QFont font(TextStyle style);
  // One font of each size and weight of the type scale (the tracking loads nothing of its own),
  // those of most texts first.
  static QList<QFont> typeScale();

  // A colour of the given hue (degrees), chroma and tone (0 black … 100 white) in the scheme's
  // colour space; for views that need a stable colour per item, such as avatars.
  static QColor tone(double hue, double chroma, double tone);

  // `color` with its alpha multiplied by `opacity` (0…1).
  static QColor withOpacity(QColor color, double opacity);
  // `base` with `overlay` laid over it at `opacity`: the Material state layers (hover, pressed,
  // focus).
  static QColor blend(const QColor& base, const QColor& overlay, double opacity);
  // The WCAG contrast ratio of two opaque colours (1 to 21).
  static double contrast(const QColor& a, const QColor& b);
  // White or near-black, whichever reads better on `background` (white when it reaches 4.5:1).
  static QColor textOn(const QColor& background);

  // A colour as style sheets write it (rgba() when translucent).
  static QString css(const QColor& color);

  // Applies the current scheme to the application: palette, style sheet and font. Called by
  // setMode; the start-up calls it once.
  void apply();

  // The desktop's own preference, as the System mode reads it.
  bool systemPrefersDark() const;
  // Overrides what the desktop reports (for desktops that do not say, and for tests) until
  // `clearSystemPreference`.
  void setSystemPrefersDark(bool dark);
  void clearSystemPreference();

  // The application style sheet of a scheme. Buttons are drawn by kind, one rule set per kind
  // (button_kind.h lists them and sets them): filled (every QPushButton unless it names another),
  // tonal, outlined, segment, text (also every flat QPushButton), danger, elevated, fab, chip,
  // card, navigation; and the icon button (every QToolButton) with its tonal, filled and outlined
  // forms. Each kind has a rest, hover, pressed, focus and disabled look, and a checkable button of
  // any kind looks different checked and unchecked (a chosen choice: secondaryContainer with
  // onSecondaryContainer). The kind's text contrasts with its fill in both schemes; a view sets the
  // kind (`setButtonKind`, or the `variant` property before the button is shown) and never colours
  // a button itself.
  static QString styleSheet(const ColorScheme& colors);

 signals:
  void changed();

 private:
  Theme();
  void recompute();

  ThemeMode _mode = ThemeMode::system;
  ColorScheme _colors;
  bool _systemDarkAtStart = false;
  int _systemOverride = -1;  // -1 none, 0 light, 1 dark
  bool _applying = false;
  bool _applied = false;
  // The application's own style, once installed. Once the style sheet is set, QApplication::style()
  // answers the sheet's wrapper around it, so asking it would install the style anew at every
  // switch of the scheme, and every widget would be polished twice.
  QPointer<QStyle> _style;
};

// `font` `factor` times as large. The type scale sets pixel sizes, for which `pointSizeF()` is -1:
// a pixel-sized font is scaled by its pixel size (rounded, at least 1), a point-sized one by its
// point size. A factor that is not a positive number leaves the font as it is.
QFont scaledFont(QFont font, double factor);

// Loads `fonts` in turn, one per turn of the event loop, for as long as `context` lives: a wait of
// the start-up (the keyring's answer) pays for what the first screen's text would otherwise load
// while it is built.
void warmFonts(QObject* context, QList<QFont> fonts);
