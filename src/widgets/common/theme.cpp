#include "widgets/common/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>

#include "widgets/common/app_style.h"
#include "widgets/common/text_role.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double labInverse(double t) {
  const double cube = t * t * t;
  return cube > 216.0 / 24389.0 ? cube : (116.0 * t - 16.0) / (24389.0 / 27.0);
}

double gammaEncode(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double gammaDecode(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIE L*C*h (D65) to linear-light sRGB components; out of gamut when any leaves [0, 1].
void lchToLinear(double l, double c, double h, double rgb[3]) {
  const double a = c * std::cos(h * kPi / 180.0);
  const double b = c * std::sin(h * kPi / 180.0);
  const double fy = (l + 16.0) / 116.0;
  const double x = 0.95047 * labInverse(fy + a / 500.0);
  const double y = l > 8.0 ? fy * fy * fy : l / (24389.0 / 27.0);
  const double z = 1.08883 * labInverse(fy - b / 200.0);
  rgb[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  rgb[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  rgb[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
}

bool inGamut(const double rgb[3]) {
  constexpr double eps = 1e-4;
  return std::all_of(rgb, rgb + 3, [](double v) { return v >= -eps && v <= 1.0 + eps; });
}

double seedHue(const QColor& seed) {
  const double r = gammaDecode(seed.redF()), g = gammaDecode(seed.greenF()),
               b = gammaDecode(seed.blueF());
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : ((24389.0 / 27.0) * t + 16.0) / 116.0;
  };
  const double a = 500.0 * (f(x) - f(y));
  const double bb = 200.0 * (f(y) - f(z));
  double hue = std::atan2(bb, a) * 180.0 / kPi;
  return hue < 0 ? hue + 360.0 : hue;
}

QString cssColor(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  // The sheet names a few hundred colours and is built before the first window: four numbers
  // written straight rather than through four rounds of placeholder replacement.
  char text[32];
  const int length = std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %d)", color.red(),
                                   color.green(), color.blue(), color.alpha());
  return QString::fromLatin1(text, length);
}

// `text` with each `%name` of `values` replaced by its value, in one pass: where one name begins
// another (`%surface`, `%surfaceContainer`), the longest that matches is taken. Values are not
// searched again, and a `%` that begins no name stays as it is.
QString substituted(const QString& text,
                    std::span<const std::pair<QLatin1String, QString>> values) {
  QString out;
  out.reserve(text.size() * 2);
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(u'%'); at >= 0; at = text.indexOf(u'%', at + 1)) {
    const std::pair<QLatin1String, QString>* best = nullptr;
    for (const auto& value : values) {
      if ((!best || value.first.size() > best->first.size()) &&
          QStringView(text).sliced(at).startsWith(value.first))
        best = &value;
    }
    if (!best) continue;
    out += QStringView(text).sliced(from, at - from);
    out += best->second;
    from = at + best->first.size();
    at = from - 1;
  }
  out += QStringView(text).sliced(from);
  return out;
}

// ---- the button kinds (the contract is in button_kind.h) ----

// The colours of one look of a button; an invalid border leaves the kind's own border colours.
struct ThemeButtonPaint {
  QColor background, text, border;
};

struct ThemeButtonLook {
  QString selector;  // the kind's selector, e.g. QPushButton[variant="outlined"]
  QString geometry;  // border width, radius, padding, alignment: the rest look's shape
  ThemeButtonPaint rest, checked;
  ThemeButtonPaint off;       // a checkable button while unchecked
  QColor focusBorder;         // the border while the button has the keyboard focus
  QString focusGeometry;      // what else changes with the focus (a thicker border)
  QColor disabledBackground;  // transparent kinds stay transparent
};

// A Material state layer: `overlay` over `base` at `opacity` (over nothing: the overlay alone).
QColor themeStateLayer(const QColor& base, const QColor& overlay, double opacity) {
  if (base.alpha() == 0) return Theme::withOpacity(overlay, opacity);
  return Theme::blend(base, overlay, opacity);
}

QString themeButtonPaintCss(const ThemeButtonPaint& paint) {
  QString css = QStringLiteral("background: %1; color: %2;")
                    .arg(cssColor(paint.background), cssColor(paint.text));
  if (paint.border.isValid())
    css += QStringLiteral(" border-color: %1;").arg(cssColor(paint.border));
  return css;
}

// Every state of a kind, each rule as specific as the default kind's rule for the same states plus
// the kind's own selector, so that a kind's look never leaks into another kind's button: rest,
// hover, pressed; checked and its hover and press; a checkable button while unchecked and its
// hover and press; focus; disabled.
QString themeButtonRules(const ThemeButtonLook& look, const ColorScheme& c) {
  const QString& p = look.selector;
  // The sheet has no pseudo-state for "checkable" on buttons; the property is matched at polish.
  const QString off = p + QStringLiteral("[checkable=\"true\"]:!checked");
  QString rules;
  const auto rule = [&rules](const QString& selectors, const QString& body) {
    rules += selectors + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
  };
  const auto layers = [&](const QString& prefix, const ThemeButtonPaint& paint) {
    rule(prefix + QStringLiteral(":hover"),
         QStringLiteral("background: %1;")
             .arg(cssColor(themeStateLayer(paint.background, paint.text, 0.08))));
    rule(prefix + QStringLiteral(":pressed"),
         QStringLiteral("background: %1;")
             .arg(cssColor(themeStateLayer(paint.background, paint.text, 0.12))));
  };
  rule(p, look.geometry + u' ' + themeButtonPaintCss(look.rest));
  layers(p, look.rest);
  rule(p + QStringLiteral(":checked"), themeButtonPaintCss(look.checked));
  layers(p + QStringLiteral(":checked"), look.checked);
  rule(off, themeButtonPaintCss(look.off));
  layers(off, look.off);
  rule(p + QStringLiteral(":focus, ") + off + QStringLiteral(":focus"),
       QStringLiteral("border-color: %1; %2").arg(cssColor(look.focusBorder), look.focusGeometry));
  const QString disabledText = cssColor(Theme::withOpacity(c.onSurface, 0.38));
  const QString disabledLine = cssColor(Theme::withOpacity(c.onSurface, 0.12));
  rule(p + QStringLiteral(":disabled, ") + off + QStringLiteral(":disabled"),
       QStringLiteral("background: %1; color: %2;%3")
           .arg(cssColor(look.disabledBackground), disabledText,
                look.rest.border.isValid() && look.rest.border.alpha() > 0
                    ? QStringLiteral(" border-color: %1;").arg(disabledLine)
                    : QString()));
  // Checked but disabled still shows which one was chosen.
  rule(p + QStringLiteral(":checked:disabled"),
       QStringLiteral("background: %1;").arg(disabledLine));
  return rules;
}

QString themeButtonKinds(const ColorScheme& c) {
  const QColor none(Qt::transparent);
  const QColor keep;  // no border colour of its own
  const QString shadowLine = cssColor(Theme::withOpacity(c.shadow, c.dark ? 0.6 : 0.18));
  const QColor disabledFill = Theme::withOpacity(c.onSurface, 0.12);
  const ThemeButtonPaint selected{c.secondaryContainer, c.onSecondaryContainer, none};
  const ThemeButtonPaint selectedOutlined{c.secondaryContainer, c.onSecondaryContainer, c.outline};
  const ThemeButtonPaint toggleOff{c.surfaceContainerHighest, c.primary, none};
  // secondaryContainer and surfaceContainerHighest are nearly alike in the light scheme: an
  // unchecked tonal toggle lies flat on its surface instead.
  const ThemeButtonPaint tonalOff{none, c.onSurfaceVariant, none};
  const ThemeButtonPaint textRest{none, c.primary, none};
  const QString textGeometry = QStringLiteral(
      "border: 2px solid transparent; border-radius: 20px; padding: 8px 12px; min-height: 20px;");
  const QString outlinedGeometry = QStringLiteral("border: 1px solid; padding: 9px 23px;");

  // Most kinds look the same unchecked as at rest and take the primary colour's focus border.
  const auto steady = [&c](QString selector, QString geometry, ThemeButtonPaint rest,
                           ThemeButtonPaint checked, QString focusGeometry = {},
                           QColor disabledBackground = Qt::transparent) {
    return ThemeButtonLook{
        std::move(selector),      std::move(geometry), rest, checked, rest, c.primary,
        std::move(focusGeometry), disabledBackground};
  };

  const ThemeButtonLook looks[] = {
      // filled: the default of every QPushButton
      {QStringLiteral("QPushButton"),
       QStringLiteral("border: 2px solid transparent; border-radius: 20px; padding: 8px 22px; "
                      "min-height: 20px; font-weight: 600;"),
       {c.primary, c.onPrimary, none},
       {c.primary, c.onPrimary, none},
       toggleOff,
       c.onPrimaryContainer,
       {},
       disabledFill},
      // a flat push button is a text button
      steady(QStringLiteral("QPushButton:flat"), textGeometry, textRest, selected),
      {QStringLiteral("QPushButton[variant=\"tonal\"]"),
       QStringLiteral("border: 2px solid transparent;"),
       {c.secondaryContainer, c.onSecondaryContainer, none},
       selected,
       tonalOff,
       c.primary,
       {},
       disabledFill},
      steady(QStringLiteral("QPushButton[variant=\"outlined\"]"), outlinedGeometry,
             {none, c.primary, c.outline}, selectedOutlined,
             QStringLiteral("border-width: 2px; padding: 8px 22px;")),
      steady(QStringLiteral("QPushButton[variant=\"segment\"]"),
             QStringLiteral("border: 1px solid; padding: 9px 13px;"),
             {none, c.onSurface, c.outline}, selectedOutlined,
             QStringLiteral("border-width: 2px; padding: 8px 12px;")),
      steady(QStringLiteral("QPushButton[variant=\"text\"]"), textGeometry, textRest, selected),
      {QStringLiteral("QPushButton[variant=\"danger\"]"),
       QStringLiteral("border: 2px solid transparent;"),
       {c.error, c.onError, none},
       {c.error, c.onError, none},
       {c.errorContainer, c.onErrorContainer, none},
       c.onErrorContainer,
       {},
       disabledFill},
      steady(QStringLiteral("QPushButton[variant=\"elevated\"]"),
             QStringLiteral("border: 2px solid transparent; border-bottom: 1px solid %1;")
                 .arg(shadowLine),
             {c.surfaceContainerLow, c.primary, keep},
             {c.secondaryContainer, c.onSecondaryContainer, keep}, {}, disabledFill),
      steady(QStringLiteral("QPushButton[variant=\"fab\"]"),
             QStringLiteral("border: 2px solid transparent; border-bottom: 1px solid %1; "
                            "border-radius: 16px; padding: 16px 20px; min-height: 24px;")
                 .arg(shadowLine),
             {c.primaryContainer, c.onPrimaryContainer, keep}, {c.primary, c.onPrimary, keep}, {},
             disabledFill),
      steady(QStringLiteral("QPushButton[variant=\"chip\"]"),
             QStringLiteral("border: 1px solid; border-radius: 8px; padding: 5px 15px; "
                            "min-height: 20px; font-weight: 500;"),
             {none, c.onSurfaceVariant, c.outline},
             {c.secondaryContainer, c.onSecondaryContainer, c.secondaryContainer},
             QStringLiteral("border-width: 2px; padding: 4px 14px;")),
      // A card holds its own labels and layout: no padding of the button's, and no minimum height
      // (-1 leaves the card's own minimum and its layout's alone; any length would replace them).
      steady(QStringLiteral("QPushButton[variant=\"card\"]"),
             QStringLiteral("border: 2px solid transparent; border-radius: 12px; padding: 0px; "
                            "min-height: -1px; font-weight: 400; text-align: left;"),
             {c.surfaceContainerLow, c.onSurface, none}, selected, {},
             Theme::withOpacity(c.onSurface, 0.04)),
      steady(
          QStringLiteral("QPushButton[variant=\"navigation\"]"),
          QStringLiteral("border: 2px solid transparent; border-radius: 20px; padding: 9px 16px; "
                         "min-height: -1px; font-weight: 500; text-align: left;"),
          {none, c.onSurfaceVariant, none}, selected),

      // icon buttons: the default of every QToolButton
      steady(QStringLiteral("QToolButton"),
             QStringLiteral("border: 2px solid transparent; border-radius: 20px; padding: 6px;"),
             {none, c.onSurfaceVariant, none}, selected),
      {QStringLiteral("QToolButton[variant=\"tonal\"]"),
       QStringLiteral("border-radius: 20px;"),
       {c.secondaryContainer, c.onSecondaryContainer, none},
       selected,
       tonalOff,
       c.primary,
       {},
       disabledFill},
      {QStringLiteral("QToolButton[variant=\"filled\"]"),
       QStringLiteral("border-radius: 20px;"),
       {c.primary, c.onPrimary, none},
       {c.primary, c.onPrimary, none},
       toggleOff,
       c.onPrimaryContainer,
       {},
       disabledFill},
      steady(QStringLiteral("QToolButton[variant=\"outlined\"]"),
             QStringLiteral("border: 1px solid; border-radius: 20px; padding: 7px;"),
             {none, c.onSurfaceVariant, c.outline}, selectedOutlined,
             QStringLiteral("border-width: 2px; padding: 6px;")),
      steady(QStringLiteral("QToolButton[variant=\"text\"]"), QStringLiteral("padding: 6px 10px;"),
             textRest, selected),
      steady(QStringLiteral("QToolButton[variant=\"fab\"]"),
             QStringLiteral("border-bottom: 1px solid %1; border-radius: 16px;").arg(shadowLine),
             {c.primaryContainer, c.onPrimaryContainer, keep}, {c.primary, c.onPrimary, keep}, {},
             disabledFill),
  };
  QString rules;
  for (const ThemeButtonLook& look : looks) rules += themeButtonRules(look, c);
  return rules;
}
}  // namespace

QString Theme::css(const QColor& color) { return cssColor(color); }

QColor Theme::tone(double hue, double chroma, double tone) {
  tone = std::clamp(tone, 0.0, 100.0);
  double rgb[3];
  // The largest chroma up to the asked one that this tone can show in sRGB, so that every tone of a
  // palette keeps its lightness exactly and only loses colourfulness where the screen cannot show
  // it.
  double lo = 0.0, hi = chroma;
  lchToLinear(tone, hi, hue, rgb);
  if (!inGamut(rgb)) {
    for (int i = 0; i < 24; ++i) {
      const double mid = (lo + hi) / 2.0;
      lchToLinear(tone, mid, hue, rgb);
      (inGamut(rgb) ? lo : hi) = mid;
    }
    lchToLinear(tone, lo, hue, rgb);
  }
  auto channel = [](double v) {
    return std::clamp(gammaEncode(std::clamp(v, 0.0, 1.0)), 0.0, 1.0);
  };
  return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

QColor Theme::withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return color;
}

QColor Theme::blend(const QColor& base, const QColor& overlay, double opacity) {
  const double o = std::clamp(opacity, 0.0, 1.0);
  return QColor::fromRgbF(float(base.redF() * (1 - o) + overlay.redF() * o),
                          float(base.greenF() * (1 - o) + overlay.greenF() * o),
                          float(base.blueF() * (1 - o) + overlay.blueF() * o), base.alphaF());
}

namespace {
double relativeLuminance(const QColor& color) {
  return 0.2126 * gammaDecode(color.redF()) + 0.7152 * gammaDecode(color.greenF()) +
         0.0722 * gammaDecode(color.blueF());
}
}  // namespace

double Theme::contrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::textOn(const QColor& background) {
  const QColor white(Qt::white);
  const QColor dark(0x1C, 0x1B, 0x1F);
  if (contrast(white, background) >= 4.5) return white;
  return contrast(dark, background) > contrast(white, background) ? dark : white;
}

namespace {

// The tonal palettes a scheme draws from: the seed's hue at several chromas, the tertiary turned
// 60 degrees from it, and a fixed red for errors.
enum class SchemePalette { primary, secondary, tertiary, neutral, neutralVariant, error };

// One role of the scheme: the palette it comes from and its tone in the light and the dark scheme.
struct SchemeTone {
  QColor ColorScheme::*role;
  SchemePalette palette;
  double light, dark;
};

constexpr SchemeTone kSchemeTones[] = {
    {&ColorScheme::primary, SchemePalette::primary, 40, 80},
    {&ColorScheme::onPrimary, SchemePalette::primary, 100, 20},
    {&ColorScheme::primaryContainer, SchemePalette::primary, 90, 30},
    {&ColorScheme::onPrimaryContainer, SchemePalette::primary, 10, 90},
    {&ColorScheme::inversePrimary, SchemePalette::primary, 80, 40},
    {&ColorScheme::secondary, SchemePalette::secondary, 40, 80},
    {&ColorScheme::onSecondary, SchemePalette::secondary, 100, 20},
    {&ColorScheme::secondaryContainer, SchemePalette::secondary, 90, 30},
    {&ColorScheme::onSecondaryContainer, SchemePalette::secondary, 10, 90},
    {&ColorScheme::tertiary, SchemePalette::tertiary, 40, 80},
    {&ColorScheme::onTertiary, SchemePalette::tertiary, 100, 20},
    {&ColorScheme::tertiaryContainer, SchemePalette::tertiary, 90, 30},
    {&ColorScheme::onTertiaryContainer, SchemePalette::tertiary, 10, 90},
    {&ColorScheme::error, SchemePalette::error, 40, 80},
    {&ColorScheme::onError, SchemePalette::error, 100, 20},
    {&ColorScheme::errorContainer, SchemePalette::error, 90, 30},
    {&ColorScheme::onErrorContainer, SchemePalette::error, 10, 90},
    {&ColorScheme::surface, SchemePalette::neutral, 98, 6},
    {&ColorScheme::onSurface, SchemePalette::neutral, 10, 90},
    {&ColorScheme::surfaceVariant, SchemePalette::neutralVariant, 90, 30},
    {&ColorScheme::onSurfaceVariant, SchemePalette::neutralVariant, 30, 80},
    {&ColorScheme::surfaceContainerLowest, SchemePalette::neutral, 100, 4},
    {&ColorScheme::surfaceContainerLow, SchemePalette::neutral, 96, 10},
    {&ColorScheme::surfaceContainer, SchemePalette::neutral, 94, 12},
    {&ColorScheme::surfaceContainerHigh, SchemePalette::neutral, 92, 17},
    {&ColorScheme::surfaceContainerHighest, SchemePalette::neutral, 90, 22},
    {&ColorScheme::inverseSurface, SchemePalette::neutral, 20, 90},
    {&ColorScheme::onInverseSurface, SchemePalette::neutral, 95, 20},
    {&ColorScheme::outline, SchemePalette::neutralVariant, 50, 60},
    {&ColorScheme::outlineVariant, SchemePalette::neutralVariant, 80, 30},
};

QColor schemeTone(SchemePalette palette, double hue, double tone) {
  switch (palette) {
    case SchemePalette::primary:
      return Theme::tone(hue, 48, tone);
    case SchemePalette::secondary:
      return Theme::tone(hue, 16, tone);
    case SchemePalette::tertiary:
      return Theme::tone(std::fmod(hue + 60.0, 360.0), 24, tone);
    case SchemePalette::neutral:
      return Theme::tone(hue, 4, tone);
    case SchemePalette::neutralVariant:
      return Theme::tone(hue, 8, tone);
    case SchemePalette::error:
      break;
  }
  return Theme::tone(35, 67, tone);
}

}  // namespace

ColorScheme ColorScheme::fromSeed(const QColor& seed, bool dark) {
  const double hue = seedHue(seed);
  ColorScheme c;
  c.dark = dark;
  for (const SchemeTone& entry : kSchemeTones)
    c.*entry.role = schemeTone(entry.palette, hue, dark ? entry.dark : entry.light);
  c.shadow = QColor(0, 0, 0);
  c.scrim = QColor(0, 0, 0);
  if (dark) c.grey600 = QColor(0xBD, 0xBD, 0xBD);
  return c;
}

Theme& Theme::instance() {
  static Theme* theme = new Theme();  // lives as long as the process: every widget may read it
  return *theme;
}

Theme::Theme() {
  // The palette the platform gave the application before we replace it: the desktop's light/dark
  // choice on Qt versions whose style hints do not report a colour scheme.
  const QPalette platform = QGuiApplication::palette();
  _systemDarkAtStart = platform.color(QPalette::Window).lightness() <
                       platform.color(QPalette::WindowText).lightness();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] {
    if (_mode == ThemeMode::system) recompute();
  });
#endif
  _colors = ColorScheme::fromSeed(seedColor(), systemPrefersDark());
}

bool Theme::systemPrefersDark() const {
  if (_systemOverride >= 0) return _systemOverride == 1;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  const auto scheme = QGuiApplication::styleHints()->colorScheme();
  if (scheme != Qt::ColorScheme::Unknown) return scheme == Qt::ColorScheme::Dark;
#endif
  return _systemDarkAtStart;
}

void Theme::setSystemPrefersDark(bool dark) {
  _systemOverride = dark ? 1 : 0;
  if (_mode == ThemeMode::system) recompute();
}

void Theme::clearSystemPreference() {
  _systemOverride = -1;
  if (_mode == ThemeMode::system) recompute();
}

void Theme::setMode(ThemeMode mode) {
  _mode = mode;
  recompute();
}

void Theme::recompute() {
  const bool dark = _mode == ThemeMode::dark || (_mode == ThemeMode::system && systemPrefersDark());
  _colors = ColorScheme::fromSeed(seedColor(), dark);
  apply();
  emit changed();
}

QFont scaledFont(QFont font, double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return font;
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  }
  return font;
}

namespace {

void warmFontsFrom(QObject* context, std::shared_ptr<const QList<QFont>> fonts, qsizetype next) {
  if (next >= fonts->size()) return;
  QTimer::singleShot(0, context, [context, fonts, next] {
    // Measuring a text loads the font's engine and sets up its shaping for the Latin script.
    QFontMetricsF(fonts->at(next)).horizontalAdvance(QStringLiteral("Aá"));
    warmFontsFrom(context, fonts, next + 1);
  });
}

}  // namespace

void warmFonts(QObject* context, QList<QFont> fonts) {
  if (context) warmFontsFrom(context, std::make_shared<const QList<QFont>>(std::move(fonts)), 0);
}

QList<QFont> Theme::typeScale() {
  QList<QFont> fonts;
  for (const TextStyle style :
       {TextStyle::BodyMedium, TextStyle::TitleLarge, TextStyle::LabelLarge, TextStyle::TitleMedium,
        TextStyle::BodySmall, TextStyle::LabelSmall, TextStyle::BodyLarge, TextStyle::LabelMedium,
        TextStyle::HeadlineSmall, TextStyle::HeadlineMedium, TextStyle::DisplaySmall}) {
    fonts << font(style);
  }
  return fonts;
}

QFont Theme::font(TextStyle style) {
  QFont font = QApplication::font();
  auto set = [&](int px, QFont::Weight weight, double tracking = 0) {
    font.setPixelSize(px);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  };
  switch (style) {
    case TextStyle::DisplaySmall:
      set(36, QFont::Normal);
      break;
    case TextStyle::HeadlineMedium:
      set(28, QFont::Normal);
      break;
    case TextStyle::HeadlineSmall:
      set(24, QFont::Normal);
      break;
    case TextStyle::TitleLarge:
      set(22, QFont::Normal);
      break;
    case TextStyle::TitleMedium:
      set(16, QFont::Medium, 0.15);
      break;
    case TextStyle::TitleSmall:
      set(14, QFont::Medium, 0.1);
      break;
    case TextStyle::BodyLarge:
      set(16, QFont::Normal, 0.5);
      break;
    case TextStyle::BodyMedium:
      set(14, QFont::Normal, 0.25);
      break;
    case TextStyle::BodySmall:
      set(12, QFont::Normal, 0.4);
      break;
    case TextStyle::LabelLarge:
      set(14, QFont::Medium, 0.1);
      break;
    case TextStyle::LabelMedium:
      set(12, QFont::Medium, 0.5);
      break;
    case TextStyle::LabelSmall:
      set(11, QFont::Medium, 0.5);
      break;
  }
  return font;
}

namespace theme_restyle {

// Styles `widget` anew with the application's sheet, then each widget under it, parents before
// children.
void restyleTree(QWidget* widget) {
  widget->style()->polish(widget);
  QEvent change(QEvent::StyleChange);
  QCoreApplication::sendEvent(widget, &change);
  QList<QPointer<QWidget>> children;
  for (QObject* child : widget->children()) {
    if (child->isWidgetType()) children << static_cast<QWidget*>(child);
  }
  for (const QPointer<QWidget>& child : children) {
    if (child) restyleTree(child);
  }
}

// Replaces the application's sheet under widgets that are already styled. Left to itself, Qt
// re-polishes every widget it holds styling rules for and, from each, walks down re-polishing every
// widget under it, so a widget ten levels deep is styled from scratch eleven times over, which was
// most of what a switch cost. Unpolishing the application first empties the sheet's caches without
// touching any widget, so that Qt re-polishes nothing itself; then each tree of styled widgets is
// styled once from its top, parents before children: the order in which Qt's last polish of each
// widget came, and so the same palettes, fonts and sizes.
void replaceSheet(QApplication* app, const QString& sheet) {
  QList<QPointer<QWidget>> tops;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (!widget->testAttribute(Qt::WA_StyleSheet)) continue;
    bool underStyled = false;
    for (QWidget* up = widget->parentWidget(); up && !underStyled; up = up->parentWidget())
      underStyled = up->testAttribute(Qt::WA_StyleSheet);
    if (!underStyled) tops << widget;
  }
  QApplication::style()->unpolish(app);
  app->setStyleSheet(sheet);
  for (const QPointer<QWidget>& top : tops) {
    if (top) restyleTree(top);
  }
}

}  // namespace theme_restyle

void Theme::apply() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || _applying) return;
  _applying = true;
  const ColorScheme& c = _colors;
  // Fusion draws what the style sheet leaves alone (sliders, menus) from the palette alone, so the
  // rest of the application matches the scheme on every desktop; the tick boxes are our own.
  if (!_style) {
    _style = new AppStyle;
    QApplication::setStyle(_style);
  }
  // Each role of the palette and the scheme's colour it takes.
  static constexpr std::pair<QPalette::ColorRole, QColor ColorScheme::*> roles[] = {
      {QPalette::Window, &ColorScheme::surface},
      {QPalette::WindowText, &ColorScheme::onSurface},
      {QPalette::Base, &ColorScheme::surfaceContainerLowest},
      {QPalette::AlternateBase, &ColorScheme::surfaceContainerLow},
      {QPalette::Text, &ColorScheme::onSurface},
      {QPalette::PlaceholderText, &ColorScheme::onSurfaceVariant},
      {QPalette::Button, &ColorScheme::surfaceContainerLow},
      {QPalette::ButtonText, &ColorScheme::onSurface},
      {QPalette::BrightText, &ColorScheme::onError},
      {QPalette::Highlight, &ColorScheme::primary},
      {QPalette::HighlightedText, &ColorScheme::onPrimary},
      {QPalette::ToolTipBase, &ColorScheme::inverseSurface},
      {QPalette::ToolTipText, &ColorScheme::onInverseSurface},
      {QPalette::Link, &ColorScheme::primary},
      {QPalette::LinkVisited, &ColorScheme::tertiary},
      {QPalette::Light, &ColorScheme::surfaceContainerLowest},
      {QPalette::Midlight, &ColorScheme::surfaceContainerHigh},
      {QPalette::Mid, &ColorScheme::outlineVariant},
      {QPalette::Dark, &ColorScheme::outline},
      {QPalette::Shadow, &ColorScheme::shadow},
  };
  QPalette pal;
  for (const auto& [role, color] : roles) pal.setColor(role, c.*color);
  const QColor disabledText = withOpacity(c.onSurface, 0.38);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    pal.setColor(QPalette::Disabled, role, disabledText);
  }
  pal.setColor(QPalette::Disabled, QPalette::Button, withOpacity(c.onSurface, 0.12));
  pal.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(c.onSurface, 0.12));
  QApplication::setPalette(pal);

  QFont base = QApplication::font();
  if (base.pixelSize() != 14) {
    base.setPixelSize(14);
    QApplication::setFont(base);
  }
  if (app->styleSheet().isEmpty()) {
    app->setStyleSheet(styleSheet(c));
  } else {
    theme_restyle::replaceSheet(app, styleSheet(c));
  }
  // The sheet is parsed when the first widget is polished: parsed here, while the start-up may be
  // waiting, rather than inside the first window's build.
  QWidget().ensurePolished();
  _applying = false;
  _applied = true;
}

QString Theme::styleSheet(const ColorScheme& c) {
  const QString state8 = cssColor(withOpacity(c.onSurface, 0.08));
  const QString disabledFg = cssColor(withOpacity(c.onSurface, 0.38));

  QString sheet = QStringLiteral(R"(
QMainWindow, QDialog, QStackedWidget#pageStack { background: %surface; }
QToolTip { background: %inverseSurface; color: %onInverseSurface; border: none; padding: 4px 8px;
  border-radius: 4px; }
QLabel#restoringMark { background: %inverseSurface; color: %onInverseSurface; padding: 6px 16px;
  border-radius: 14px; }

%buttonKinds
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateTimeEdit, QComboBox {
  background: %surfaceContainerHighest; color: %onSurface; border: none;
  border-bottom: 1px solid %onSurfaceVariant; border-top-left-radius: 4px; border-top-right-radius: 4px;
  padding: 10px 12px; selection-background-color: %primary; selection-color: %onPrimary; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateTimeEdit:focus, QComboBox:focus { border-bottom: 2px solid %primary; padding-bottom: 9px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %disabledFg;
  background: %disabledBgLight; }
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QComboBox:hover { background: %fieldHover; }
QLineEdit[variant="outlined"], QPlainTextEdit[variant="outlined"], QTextEdit[variant="outlined"],
QComboBox[variant="outlined"], QSpinBox[variant="outlined"], QDoubleSpinBox[variant="outlined"] {
  background: transparent; border: 1px solid %outline; border-radius: 4px; padding: 10px 12px; }
QLineEdit[variant="outlined"]:hover, QPlainTextEdit[variant="outlined"]:hover,
QTextEdit[variant="outlined"]:hover, QComboBox[variant="outlined"]:hover { border-color: %onSurface;
  background: transparent; }
QLineEdit[variant="outlined"]:focus, QPlainTextEdit[variant="outlined"]:focus,
QTextEdit[variant="outlined"]:focus, QComboBox[variant="outlined"]:focus,
QSpinBox[variant="outlined"]:focus, QDoubleSpinBox[variant="outlined"]:focus {
  border: 2px solid %primary; padding: 9px 11px; }
QLineEdit[error="true"], QPlainTextEdit[error="true"] { border-bottom: 2px solid %error; padding-bottom: 9px; }
QLineEdit[variant="outlined"][error="true"] { border: 2px solid %error; padding: 9px 11px; }
QComboBox::drop-down, QDateTimeEdit::drop-down { border: none; width: 28px; }
QPushButton, QToolButton { outline: none; }
QPushButton::menu-indicator, QToolButton::menu-indicator { image: none; width: 0px; }
QToolButton#backButton, QToolButton[headerAction="true"] { border-radius: 24px; }
QComboBox QAbstractItemView { background: %surfaceContainer; color: %onSurface; border: none;
  selection-background-color: %secondaryContainer; selection-color: %onSecondaryContainer; outline: 0; }

QProgressBar { background: %surfaceContainerHighest; border: none; border-radius: 2px; max-height: 4px;
  min-height: 4px; text-align: center; color: transparent; }
QProgressBar::chunk { background: %primary; border-radius: 2px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: %scrollHandle; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: %scrollHandleHover; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QListView, QTreeView, QTableView { background: %surface; color: %onSurface; border: none; outline: 0; }
QListView::item { padding: 10px 16px; border-radius: 12px; }
QListView::item:hover { background: %state8; }
QListView::item:selected { background: %secondaryContainer; color: %onSecondaryContainer; }
QHeaderView::section { background: %surfaceContainer; color: %onSurfaceVariant; border: none;
  padding: 8px; }

QMenu { background: %surfaceContainer; color: %onSurface; border: none; border-radius: 4px; padding: 8px 0; }
QMenu::item { padding: 10px 24px 10px 16px; }
QMenu::item:selected { background: %state8; }
QMenu::separator { height: 1px; background: %outlineVariant; margin: 8px 0; }

QTabBar::tab { background: transparent; color: %onSurfaceVariant; padding: 12px 16px;
  border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: %primary; border-bottom: 3px solid %primary; }
QTabBar::tab:hover { background: %state8; }
QTabWidget::pane { border: none; border-top: 1px solid %outlineVariant; }

QCheckBox, QRadioButton { color: %onSurface; spacing: 10px; min-height: 32px; }
QSlider::groove:horizontal { background: %secondaryContainer; height: 4px; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %primary; height: 4px; border-radius: 2px; }
QSlider::handle:horizontal { background: %primary; width: 20px; height: 20px; margin: -8px 0;
  border-radius: 10px; }
QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: %disabledFg; }
QLabel { color: %onSurface; background: transparent; }
%textRolesQFrame[role="divider"] { background: %outlineVariant; max-height: 1px; min-height: 1px; border: none; }
QFrame[role="card"] { background: %surfaceContainerLow; border-radius: 12px;
  border-bottom: 1px solid %shadowLine; }
QFrame[role="filledCard"] { background: %surfaceContainerHighest; border-radius: 12px; }
QFrame[role="outlinedField"] { background: transparent; border: 1px solid %outline; border-radius: 4px; }
QFrame[role="outlinedField"]:hover { border-color: %onSurface; }
QFrame[role="outlinedField"]:focus { border: 2px solid %primary; }
QFrame[role="inputChip"] { background: transparent; border: 1px solid %outlineVariant; border-radius: 8px; }
QFrame[role="outlinedCard"] { background: %surface; border: 1px solid %outlineVariant; border-radius: 12px; }
)");
  // After the kinds, so that a small button's fitted rounding wins over its kind's.
  QString fits;
  for (int r = AppStyle::kMinRadiusFit; r < AppStyle::kPillRadius; ++r) {
    fits += QStringLiteral(
                "QPushButton[radiusFit=\"%1\"], QToolButton[radiusFit=\"%1\"] { "
                "border-radius: %1px; }\n")
                .arg(r);
  }
  const std::pair<QLatin1String, QString> values[] = {
      {QLatin1String("%onPrimary"), cssColor(c.onPrimary)},
      {QLatin1String("%primary"), cssColor(c.primary)},
      {QLatin1String("%onSecondaryContainer"), cssColor(c.onSecondaryContainer)},
      {QLatin1String("%secondaryContainer"), cssColor(c.secondaryContainer)},
      {QLatin1String("%onInverseSurface"), cssColor(c.onInverseSurface)},
      {QLatin1String("%inverseSurface"), cssColor(c.inverseSurface)},
      {QLatin1String("%surfaceContainerHighest"), cssColor(c.surfaceContainerHighest)},
      {QLatin1String("%surfaceContainerLow"), cssColor(c.surfaceContainerLow)},
      {QLatin1String("%surfaceContainer"), cssColor(c.surfaceContainer)},
      {QLatin1String("%onSurfaceVariant"), cssColor(c.onSurfaceVariant)},
      {QLatin1String("%onSurface"), cssColor(c.onSurface)},
      {QLatin1String("%surface"), cssColor(c.surface)},
      {QLatin1String("%outlineVariant"), cssColor(c.outlineVariant)},
      {QLatin1String("%outline"), cssColor(c.outline)},
      {QLatin1String("%error"), cssColor(c.error)},
      {QLatin1String("%state8"), state8},
      {QLatin1String("%disabledBgLight"), cssColor(withOpacity(c.onSurface, 0.04))},
      {QLatin1String("%disabledFg"), disabledFg},
      {QLatin1String("%scrollHandleHover"), cssColor(withOpacity(c.onSurface, 0.45))},
      {QLatin1String("%scrollHandle"), cssColor(withOpacity(c.onSurface, 0.28))},
      {QLatin1String("%fieldHover"), cssColor(blend(c.surfaceContainerHighest, c.onSurface, 0.08))},
      // Style sheets draw no shadows: a resting elevation is a hairline under the surface.
      {QLatin1String("%shadowLine"), cssColor(withOpacity(c.shadow, c.dark ? 0.6 : 0.18))},
      {QLatin1String("%buttonKinds"), themeButtonKinds(c) + fits},
      {QLatin1String("%textRoles"), textRoleRules(c)},
  };
  return substituted(sheet, values);
}
