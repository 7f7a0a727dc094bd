/*
 * Inspects a live Qt window and returns its layout faults, each a rule name, a widget path and a
 * detail. Every window check takes its widgets from checkedWidgets, which leaves out Qt's inner
 * parts and whatever lies behind a modal overlay. Sizes, texts and overlaps are asked of the
 * widgets, while contrast and leftover surface colours are read from a picture of the window,
 * which must therefore show its present state, one 32-bit pixel to each logical one. Widgets opt
 * out of single rules through boolean properties. Pixel tables are function statics reused between
 * calls, so two checks must not run at once.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "widgets/common/modal_overlay.h"
#include "widgets/common/theme.h"

// All three parts go in with one arg call, so a percent sign and digit inside a shown text are not
// taken for a placeholder.
QString LayoutFault::text() const { return QStringLiteral("%1: %2: %3").arg(rule, widget, detail); }

namespace layout_check {
namespace {

// Logical pixels, asked of both sides: a 24×24 control passes, a 40×23 one is reported.
constexpr int kMinControlSide = 24;
constexpr int kMaxWindowMinimumWidth = 1280;

// A property that was never set gives an invalid QVariant, which reads as false, so a widget is
// held to every rule until it declares otherwise. The names are plain strings: a misspelt one
// exempts nothing and raises no error.
bool declares(const QWidget* widget, const char* property) {
  return widget->property(property).toBool();
}

// Qt's compound controls are drawn and laid out by Qt: their inner widgets (a spin box's line
// edit, a tab bar's scroll arrows, a scroll area's bar containers) are not ours to check.
bool isCompound(const QWidget* widget) {
  return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QTabBar*>(widget) || qobject_cast<const QCalendarWidget*>(widget) ||
         qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QMenu*>(widget);
}

bool isScrollAreaPart(const QWidget* widget) {
  const QString name = widget->objectName();
  // Qt gives these containers their object names. The viewport is not listed, so what a scroll
  // area shows is still checked. inherits() compares class names, which spares the headers of
  // those classes.
  return name == QLatin1String("qt_scrollarea_hcontainer") ||
         name == QLatin1String("qt_scrollarea_vcontainer") ||
         qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QSplitterHandle*>(widget) ||
         widget->inherits("QSizeGrip") || widget->inherits("QFocusFrame") ||
         widget->inherits("QRubberBand");
}

bool isInnerPart(const QWidget* widget, const QWidget* window) {
  if (isScrollAreaPart(widget)) return true;
  // Compound controls are looked for among the ancestors only: a combo box is itself checked, its
  // line edit is not. The walk stops short of the window, so the window's own class never excludes
  // its contents.
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
    if (isCompound(up) || isScrollAreaPart(up)) return true;
  }
  return false;
}

// `window` must be the widget itself or one of its ancestors, as mapTo requires.
QRect rectInWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The part of `widget` that is on screen (not scrolled or clipped away), in window coordinates.
QRect visibleRectInWindow(const QWidget* widget, const QWidget* window) {
  // The region is in the widget's own coordinates and empty when nothing of it shows. An empty
  // rectangle stays empty when moved, so callers can test for it after intersecting.
  const QRect visible = widget->visibleRegion().boundingRect();
  return visible.translated(widget->mapTo(window, QPoint(0, 0)));
}

// Folds line breaks and runs of spaces into single spaces, so a fault stays on one line. A text of
// 41 characters becomes its first 39 and an ellipsis, 40 in all.
QString shown(const QString& text) {
  QString line = text.simplified();
  if (line.size() > 40) line = line.left(39) + QChar(0x2026);
  return u'"' + line + u'"';
}

// The sRGB transfer curve: a channel of 0 to 255 becomes linear light of 0 to 1. Luminance must be
// summed from linear values, because the stored ones are gamma encoded.
double channelLinear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The contrast rule reads up to a hundred thousand pixels per widget: the channels' linear values
// are looked up, not raised to a power each time.
const std::array<double, 256>& linearChannels() {
  // Built once, on the first call. The index is an 8-bit channel, so 256 entries cover every
  // value.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> values{};
    for (int c = 0; c < 256; ++c) values[size_t(c)] = channelLinear(c);
    return values;
  }();
  return table;
}

double luminanceOf(QRgb p) {
  // The sRGB luminance weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
  const std::array<double, 256>& linear = linearChannels();
  return 0.2126 * linear[size_t(qRed(p))] + 0.7152 * linear[size_t(qGreen(p))] +
         0.0722 * linear[size_t(qBlue(p))];
}

double luminance(const QColor& c) { return luminanceOf(c.rgb()); }

// A font set in points has a pixel size of -1 and is converted at 96 dots per inch: 12 pt gives 16
// px.
int fontPixels(const QFont& font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  return int(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

// --- outside-markup ---

void checkOutsideMarkup(QLabel* label, QList<LayoutFault>& out) {
  const QString text = label->text();
  const bool marked =
      std::any_of(kOutsideMarkupNames.begin(), kOutsideMarkupNames.end(),
                  [&](const char* name) { return text.contains(QString::fromUtf8(name)); });
  if (!marked) return;
  // Names from outside may carry markup characters. A label in plain text shows them as typed;
  // under AutoText the label is at fault only when Qt would guess rich text from this very string.
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return;
  out << LayoutFault{QStringLiteral("outside-markup"), objectPath(label),
                     QStringLiteral("%1 is shown as rich text").arg(shown(text))};
}

// --- text-clipped ---

void checkLabelFits(QLabel* label, const QWidget* window, QList<LayoutFault>& out) {
  // An empty label, a picture or a movie has no text to clip. A label that shortens its own text
  // says so with "elides", since its size hint may still ask for the full length.
  if (label->text().trimmed().isEmpty() || !label->pixmap().isNull() || label->movie()) return;
  if (declares(label, "elides")) return;
  // A wrapped label can be narrower than its one-line text without losing anything, so only the
  // height needed at its present width counts. One pixel of slack absorbs rounding.
  if (label->wordWrap()) {
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height() + 1) {
      out << LayoutFault{QStringLiteral("text-clipped"), objectPath(label),
                         QStringLiteral("%1 wraps to %2 px high, has %3")
                             .arg(shown(label->text()))
                             .arg(needed)
                             .arg(label->height())};
    }
    return;
  }
  // Without wrapping the hint is the whole text plus margins. With a hint of 101 px a label 100 px
  // wide passes; with 102 it is reported. Height is looked at only when the width fits, so a label
  // gets one clipping fault at most.
  const QSize hint = label->sizeHint();
  if (hint.width() > label->width() + 1) {
    out << LayoutFault{QStringLiteral("text-clipped"), objectPath(label),
                       QStringLiteral("%1 needs %2 px, has %3")
                           .arg(shown(label->text()))
                           .arg(hint.width())
                           .arg(label->width())};
  } else if (hint.height() > label->height() + 2) {
    out << LayoutFault{QStringLiteral("text-clipped"), objectPath(label),
                       QStringLiteral("%1 needs %2 px high, has %3")
                           .arg(shown(label->text()))
                           .arg(hint.height())
                           .arg(label->height())};
  }
}

// Gives the text as it is painted, without mnemonic marks: "Save && &Quit" becomes "Save & Quit".
// The doubled sign is parked under a control character first, because removing single signs
// straight away would drop both of its halves.
QString plainButtonText(const QString& text) {
  QString plain = text;
  plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
  plain.remove(u'&');
  plain.replace(u'\x01', u'&');
  return plain;
}

void checkButtonFits(QAbstractButton* button, QList<LayoutFault>& out) {
  if (button->text().trimmed().isEmpty() || declares(button, "elides")) return;
  // An icon-only tool button may keep a text that it never paints, so that text cannot be clipped.
  if (auto* tool = qobject_cast<QToolButton*>(button);
      tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
    return;
  }
  const QString text = plainButtonText(button->text());
  const QFontMetrics metrics(button->font());
  int needed = 0;
  // Each line is measured by itself and the widest one decides, since the lines stand below each
  // other.
  for (const QString& line : text.split(u'\n'))
    needed = std::max(needed, metrics.horizontalAdvance(line));
  int available = button->width();
  if (auto* push = qobject_cast<QPushButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    // The style is asked for the rectangle left for the contents, because its frame and padding
    // take part of the button's width. The option has to be filled in first, as a style may answer
    // differently for a flat button or one with an icon.
    available = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    // The icon shares the contents rectangle with the text, with 4 px allowed between them. A 70
    // px text with an 18 px icon needs 92 px and is reported when the contents are 90 px wide.
    if (!push->icon().isNull()) needed += push->iconSize().width() + 4;
  } else {
    // Custom and tool buttons: what they ask for against what they got.
    needed = std::max(needed, button->sizeHint().width());
  }
  if (needed > available + 1) {
    out << LayoutFault{QStringLiteral("text-clipped"), objectPath(button),
                       QStringLiteral("%1 needs %2 px, has %3")
                           .arg(shown(button->text()))
                           .arg(needed)
                           .arg(available)};
  }
}

// --- small-control, zero-size ---

bool isInteractive(const QWidget* widget) {
  // A scroll bar is an abstract slider too, but is meant to be thin, so it is not held to the
  // control size.
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         (qobject_cast<const QAbstractSlider*>(widget) &&
          !qobject_cast<const QScrollBar*>(widget)) ||
         qobject_cast<const QTabBar*>(widget);
}

// --- overlap ---

bool mayOverlap(const QWidget* widget) {
  // These are laid over their siblings on purpose. Any other widget that floats above its
  // neighbours has to declare "overlay".
  return declares(widget, "overlay") || qobject_cast<const ModalOverlay*>(widget) ||
         widget->inherits("SnackBarHost") || isScrollAreaPart(widget);
}

// --- contrast ---

struct Contrast {
  // The default is the highest ratio there is, black on white. Callers look at `measured` first,
  // as an area too small to sample leaves the other fields untouched.
  double ratio = 21;
  QColor text, background;
  bool measured = false;
};

// Finds the background as the commonest colour of the area, then takes as text the pixel colour
// that contrasts most with it. Antialiased edge pixels lie between the two and so do not win. One
// strongly contrasting pixel is enough to set the ratio, which is why the caller keeps borders and
// corners out of the area.
Contrast measureContrast(const QImage& shot, const QRect& area) {
  Contrast result;
  const QRect rect = area.intersected(shot.rect());
  if (rect.width() < 4 || rect.height() < 4) return result;
  // Keeps the samples near 120000 however large the area is: 400×300 is read pixel by pixel,
  // 800×600 gives a step of 2 and again 400×300 samples.
  const int step = std::max(1, int(std::sqrt(double(rect.width()) * rect.height() / 120000.0)));
  // The background is the most frequent colour, counted in bins of five bits per channel. The
  // bins are kept between calls and only the ones counted into are emptied again: a check measures
  // every text of every rendering, and a fresh 128 KB table each time was most of what it cost.
  static std::vector<int> bins(size_t(1) << 15, 0);
  // The top five bits of each channel side by side make a number from 0 to 32767, which is exactly
  // the size of the table. Nearly equal shades mostly share a bin, so slight noise does not split
  // the background.
  const auto binOf = [](QRgb p) {
    return size_t(((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3));
  };
  size_t modeBin = 0;
  int modeCount = -1;
  for (int y = rect.top(); y <= rect.bottom(); y += step) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); x += step) {
      const size_t bin = binOf(line[x]);
      const int count = ++bins[bin];
      // The lowest bin wins a tie, as a scan of the whole table would choose.
      if (count > modeCount || (count == modeCount && bin < modeBin))
        modeBin = bin, modeCount = count;
    }
  }
  // Must walk the same rows, columns and step as the counting loop. A bin left filled would be
  // counted into the next call's background.
  for (int y = rect.top(); y <= rect.bottom(); y += step) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); x += step) bins[binOf(line[x])] = 0;
  }
  const quint32 mode = quint32(modeBin);
  // Each channel is put back at the middle of its bin: white, 255, falls into bin 31 and returns
  // as 252. The background named in a fault can thus differ by a few units from the colour
  // painted.
  const QColor background(int(((mode >> 10) & 31) << 3) | 4, int(((mode >> 5) & 31) << 3) | 4,
                          int((mode & 31) << 3) | 4);
  const double lb = luminance(background);
  double best = 1;
  QRgb bestColor = background.rgb();
  // Runs of one colour (most of a surface) are measured once.
  QRgb last = bestColor;
  for (int y = rect.top(); y <= rect.bottom(); y += step) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); x += step) {
      // The alpha byte is forced to opaque so that equal colours compare equal whatever the
      // picture's format keeps there. Starting `last` at the background is harmless: that colour's
      // ratio is 1, which `best` already holds.
      const QRgb p = line[x] | 0xff000000u;
      if (p == last) continue;
      last = p;
      const double l = luminanceOf(p);
      const double ratio = (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05);
      if (ratio > best) best = ratio, bestColor = p;
    }
  }
  result.ratio = best;
  result.text = QColor::fromRgb(bestColor);
  result.background = background;
  result.measured = true;
  return result;
}

void checkContrast(QWidget* widget, const QWidget* window, const QImage& shot,
                   QList<LayoutFault>& out) {
  // Disabled widgets are drawn faint on purpose and are not held to the ratio.
  if (!widget->isEnabled()) return;
  QRect area;
  bool bold = false;
  bool iconOnly = false;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().trimmed().isEmpty() || !label->pixmap().isNull() || label->movie()) return;
    area = label->contentsRect().translated(label->mapTo(window, QPoint(0, 0)));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->text().trimmed().isEmpty()) {
      if (button->icon().isNull()) return;
      iconOnly = true;
    }
    // Clear of the focus frame and of the rounded ends, where the parent's background shows.
    const QRect whole = rectInWindow(button, window);
    // A 100×40 button is cut by 6 px above and below and by 15 px at each side, leaving 70×28. The
    // side inset never passes half the height, the radius of a fully rounded end, so long buttons
    // keep most of their text.
    const int insetY = std::max(3, int(whole.height() * 0.15));
    const int insetX = std::max(3, std::min(whole.height() / 2, int(whole.width() * 0.15)));
    area = whole.adjusted(insetX, insetY, -insetX, -insetY);
  } else {
    return;
  }
  // The picture holds other widgets' pixels where this one is scrolled or clipped away, so only
  // the part on screen may be measured.
  area = area.intersected(visibleRectInWindow(widget, window));
  const QFont font = widget->font();
  const int px = fontPixels(font);
  bold = font.weight() >= QFont::DemiBold;
  // A thin strip of a half-scrolled text may hold no full glyph stroke, and its ratio would be
  // read too low.
  if (area.height() < std::min(px, 12) || area.width() < 6) return;
  // Large or heavy text and icons stay legible at a lower ratio. Weight alone is enough here,
  // whatever the size.
  const double needed = (iconOnly || bold || px >= 24) ? 3.0 : 4.5;
  const Contrast contrast = measureContrast(shot, area);
  if (contrast.measured && contrast.ratio < needed) {
    const QString what = iconOnly ? QStringLiteral("icon")
                                  : shown(qobject_cast<QLabel*>(widget)
                                              ? qobject_cast<QLabel*>(widget)->text()
                                              : qobject_cast<QAbstractButton*>(widget)->text());
    out << LayoutFault{QStringLiteral("contrast"), objectPath(widget),
                       QStringLiteral("%1: %2 on %3 is %4:1, needs %5:1")
                           .arg(what, contrast.text.name(), contrast.background.name())
                           .arg(contrast.ratio, 0, 'f', 2)
                           .arg(needed, 0, 'f', 1)};
  }
}

// The widest minimum below `widget` that keeps it from `width`: the deepest widget whose own
// minimum does not fit.
const QWidget* widestMinimum(const QWidget* widget, int width) {
  // Follows the first child, in child order, whose minimum exceeds `width`, and goes down from
  // there; with no such child the widget itself is the answer. Child windows and hidden widgets
  // are passed over, as they do not hold the layout open.
  const QWidget* found = widget;
  for (const QObject* child : widget->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    if (!w || w->isWindow() || !w->isVisible()) continue;
    const int minimum = std::max(w->minimumWidth(), w->minimumSizeHint().width());
    if (minimum > width) return widestMinimum(w, width);
  }
  return found;
}

// --- stale-theme, small icons ---

// An icon is a few hundred pixels: far too few for the surface rule, which looks for large parts
// of a widget. Its ink is looked at instead: a text or accent colour of the former scheme that the
// new one draws with nowhere (the former text colour is often a surface of the new scheme, so the
// window's pixels alone cannot tell a stale icon from the background around it). A former ink that
// the new scheme also draws with, as ink or as a container fill, tells nothing and is not looked
// for.
QList<LayoutFault> checkStaleIcons(QWidget* window, const ColorScheme& before,
                                   const ColorScheme& now) {
  struct Ink {
    const char* role;
    QColor former, current;
  };
  const QList<Ink> inks = {
      {"onSurface", before.onSurface, now.onSurface},
      {"onSurfaceVariant", before.onSurfaceVariant, now.onSurfaceVariant},
      {"primary", before.primary, now.primary},
      {"onPrimaryContainer", before.onPrimaryContainer, now.onPrimaryContainer},
      {"onSecondaryContainer", before.onSecondaryContainer, now.onSecondaryContainer},
      {"secondary", before.secondary, now.secondary},
      {"error", before.error, now.error},
      {"outline", before.outline, now.outline},
      {"grey600", before.grey600, now.grey600},
  };
  const QList<QColor> currentInks = {
      now.onSurface, now.onSurfaceVariant, now.primary, now.onPrimary, now.onPrimaryContainer,
      now.secondary, now.onSecondary, now.onSecondaryContainer, now.tertiary, now.onTertiary,
      now.onTertiaryContainer, now.error, now.onError, now.onErrorContainer, now.outline,
      now.outlineVariant, now.inversePrimary, now.onInverseSurface, now.grey600,
      // A filled badge's most frequent colour is its container fill, which in one scheme is often
      // the other scheme's ink on that container.
      now.primaryContainer, now.secondaryContainer, now.tertiaryContainer, now.errorContainer};
  // Compares channel by channel, so the tolerance is the largest difference allowed in any one of
  // them. Choosing the roles uses 8, matching a painted colour uses 2.
  const auto near = [](const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  };
  QList<Ink> stale;
  for (const Ink& ink : inks) {
    // A role that hardly changed cannot show whether an icon was redrawn, so it is dropped before
    // the wider comparison with all current inks.
    if (near(ink.former, ink.current, 8)) continue;
    if (std::any_of(currentInks.cbegin(), currentInks.cend(),
                    [&](const QColor& c) { return near(ink.former, c, 8); })) {
      continue;
    }
    stale << ink;
  }
  QList<LayoutFault> out;
  if (stale.isEmpty()) return out;
  constexpr int kMaxIconSide = 64;
  // A 24-px icon drawn in one colour has well over this many opaque pixels of it.
  constexpr int kMinInkPixels = 12;
  for (QWidget* widget : checkedWidgets(window)) {
    QImage image;
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->icon().isNull()) {
      // Asks the icon for the pixmap of the button's present mode and state, since a disabled or
      // checked button may use another drawing with other colours.
      image = button->icon()
                  .pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                          button->isChecked() ? QIcon::On : QIcon::Off)
                  .toImage();
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull()) {
      // Measured in logical pixels, so a 24 px icon drawn for a high-density screen still counts
      // as an icon. Larger pixmaps are taken for pictures and skipped.
      const QSize size = label->pixmap().deviceIndependentSize().toSize();
      if (size.width() <= kMaxIconSide && size.height() <= kMaxIconSide)
        image = label->pixmap().toImage();
    }
    if (image.isNull() || declares(widget, "showsPicture")) continue;
    // The icon's ink: its most frequent fully opaque colour. Read from the icon itself, not from
    // the window, where the parent's background around it may be a colour of the former scheme.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Only nearly opaque pixels are counted: antialiased edges carry partial alpha. Their alpha is
    // then set to full, so that 250 and 255 of one colour fall under one key.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(line[x]) >= 250) ++counts[line[x] | 0xff000000u];
      }
    }
    QRgb ink = 0;
    int inkPixels = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
      if (it.value() > inkPixels) ink = it.key(), inkPixels = it.value();
    }
    if (inkPixels < kMinInkPixels) continue;
    const QColor inkColour = QColor::fromRgb(ink);
    // Two former roles can lie close together, so the search ends at the first that fits and an
    // icon is reported once.
    for (const Ink& role : stale) {
      if (!near(inkColour, role.former, 2)) continue;
      out << LayoutFault{QStringLiteral("stale-theme"), objectPath(widget),
                         QStringLiteral("its icon is drawn in the former scheme's %1 (%2)")
                             .arg(QLatin1String(role.role), inkColour.name())};
      break;
    }
  }
  return out;
}

}  // namespace

// Builds a path from the window down to the widget, such as "Main/panel/QPushButton#2". The paths
// are what the list of known faults is matched against, so a change to this format or to an object
// name makes lines there stop matching.
QString objectPath(const QWidget* widget) {
  QStringList steps;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const auto nameOf = [](const QObject* o) {
      return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                       : o->objectName();
    };
    QString step = nameOf(w);
    if (const QWidget* parent = w->parentWidget()) {
      // Siblings of the same name are numbered from 1 in child order, and a name that stands alone
      // gets no number. Hidden siblings count as well, which keeps the number stable while widgets
      // are shown and hidden.
      int index = 0, same = 0;
      for (const QObject* sibling : parent->children()) {
        if (!sibling->isWidgetType() || nameOf(sibling) != step) continue;
        if (sibling == w) index = same;
        ++same;
      }
      if (same > 1) step += u'#' + QString::number(index + 1);
    }
    steps.prepend(step);
    // The window is the first step of the path; its own parents are not part of it.
    if (w->isWindow()) break;
  }
  return steps.join(u'/');
}

QList<QWidget*> checkedWidgets(QWidget* window) {
  QList<QWidget*> widgets;
  // With a modal overlay open, only the overlay and what is in it can be used, so the widgets
  // behind it are left out.
  ModalOverlay* overlay = ModalOverlay::topmost(window);
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->isWindow() || !widget->isVisible()) continue;
    if (overlay && widget != overlay && !overlay->isAncestorOf(widget)) continue;
    if (isInnerPart(widget, window)) continue;
    widgets << widget;
  }
  return widgets;
}

// `shot` must be a picture of this window as it stands now, and `requestedWidth` the width it was
// asked to take before the call. Faults come widget by widget first, then overlaps, then the width
// of the window itself.
QList<LayoutFault> checkWindow(QWidget* window, const QImage& shot, int requestedWidth) {
  QList<LayoutFault> out;
  const QList<QWidget*> widgets = checkedWidgets(window);
  const QSet<QWidget*> checked(widgets.cbegin(), widgets.cend());

  for (QWidget* widget : widgets) {
    // A visible widget without an area gets this one fault; the other rules would only repeat it
    // in other words.
    if (widget->width() <= 0 || widget->height() <= 0) {
      out << LayoutFault{
          QStringLiteral("zero-size"), objectPath(widget),
          QStringLiteral("%1×%2 while visible").arg(widget->width()).arg(widget->height())};
      continue;
    }
    if (isInteractive(widget) &&
        (widget->width() < kMinControlSide || widget->height() < kMinControlSide)) {
      out << LayoutFault{QStringLiteral("small-control"), objectPath(widget),
                         QStringLiteral("%1×%2, each side needs %3")
                             .arg(widget->width())
                             .arg(widget->height())
                             .arg(kMinControlSide)};
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      checkLabelFits(label, window, out);
      checkOutsideMarkup(label, out);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) checkButtonFits(button, out);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
      QScrollBar* bar = area->horizontalScrollBar();
      // The maximum is the distance the contents can be scrolled, so it is above 0 exactly when
      // they are wider than the view, even if the bar itself is hidden.
      if (bar && bar->maximum() > 0 && !declares(area, "scrollsSideways")) {
        out << LayoutFault{
            QStringLiteral("sideways-scroll"), objectPath(area),
            QStringLiteral("contents %1 px wider than the view").arg(bar->maximum())};
      }
    }
    checkContrast(widget, window, shot, out);
  }

  // Siblings that overlap, parent by parent.
  QList<QWidget*> parents = widgets;
  // checkedWidgets leaves out the window, so it is added here to have its direct children compared
  // too.
  parents.prepend(window);
  for (QWidget* parent : parents) {
    // The pages of a stacked widget share one rectangle by design.
    if (qobject_cast<QStackedWidget*>(parent)) continue;
    QList<QWidget*> children;
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && checked.contains(w) && !mayOverlap(w) && w->width() > 0 && w->height() > 0)
        children << w;
    }
    for (int i = 0; i < children.size(); ++i) {
      for (int j = i + 1; j < children.size(); ++j) {
        // Geometries are relative to the common parent and so can be compared directly. A shared
        // edge or a single pixel is tolerated, and a pair is reported once, under the child that
        // comes first.
        const QRect both = children[i]->geometry().intersected(children[j]->geometry());
        if (both.width() > 1 && both.height() > 1) {
          out << LayoutFault{QStringLiteral("overlap"), objectPath(children[i]),
                             QStringLiteral("overlaps %1 by %2×%3")
                                 .arg(objectPath(children[j]))
                                 .arg(both.width())
                                 .arg(both.height())};
        }
      }
    }
  }

  const int minimum = std::max(window->minimumWidth(), window->minimumSizeHint().width());
  // A window refuses to become narrower than its minimum, so ending up wider than requested shows
  // that some content holds it open. widestMinimum then names that content. The general limit is
  // looked at only when this did not happen, so one cause does not give two faults.
  if (window->width() > requestedWidth + 1) {
    out << LayoutFault{QStringLiteral("sideways-scroll"),
                       objectPath(widestMinimum(window, requestedWidth)),
                       QStringLiteral("the window cannot be %1 px wide: it stays %2")
                           .arg(requestedWidth)
                           .arg(window->width())};
  } else if (minimum > kMaxWindowMinimumWidth) {
    out << LayoutFault{QStringLiteral("sideways-scroll"),
                       objectPath(widestMinimum(window, kMaxWindowMinimumWidth)),
                       QStringLiteral("the window's minimum width %1 exceeds %2")
                           .arg(minimum)
                           .arg(kMaxWindowMinimumWidth)};
  }
  return out;
}

// Pictures each enabled checkable button in both states and reports it when the two pictures are
// equal pixel for pixel. The state, the group and the exclusivity are put back before the next
// button.
QList<LayoutFault> checkCheckables(QWidget* window) {
  QList<LayoutFault> out;
  for (QWidget* widget : checkedWidgets(window)) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !button->isCheckable() || !button->isEnabled() || button->width() <= 0 ||
        button->height() <= 0) {
      continue;
    }
    const bool was = button->isChecked();
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    // The program must not react to the trial toggles, so signals stay blocked until the end of
    // this round, past the restoring calls. The group may be null, which QSignalBlocker accepts.
    const QSignalBlocker blockButton(button);
    const QSignalBlocker blockGroup(group);
    // Qt refuses to uncheck the checked button of an exclusive group, and checking another one
    // would uncheck that button. Exclusivity is therefore lifted for the trial and returns only
    // after the old state is back.
    if (groupExclusive) group->setExclusive(false);
    if (autoExclusive) button->setAutoExclusive(false);
    const QImage first = button->grab().toImage();
    button->setChecked(!was);
    const QImage second = button->grab().toImage();
    button->setChecked(was);
    if (autoExclusive) button->setAutoExclusive(true);
    if (groupExclusive) group->setExclusive(true);
    if (first == second) {
      out << LayoutFault{QStringLiteral("checked-state"), objectPath(button),
                         QStringLiteral("%1 looks the same checked and unchecked")
                             .arg(button->text().isEmpty() ? QStringLiteral("the button")
                                                           : shown(button->text()))};
    }
  }
  return out;
}

// A text is stale when it is known in the other language and not in the present one. Any language
// but "en" is treated as Czech.
QList<LayoutFault> checkLanguage(QWidget* window, const QString& language,
                                 const QSet<QString>& csTexts, const QSet<QString>& enTexts) {
  const bool english = language == QLatin1String("en");
  const QSet<QString>& own = english ? enTexts : csTexts;
  const QSet<QString>& other = english ? csTexts : enTexts;
  QList<LayoutFault> out;
  const auto look = [&](QWidget* widget, const QString& text, const char* where) {
    // A word spelt alike in both languages is in both sets and tells nothing. The comparison is
    // exact, so a text composed at run time, with a number put in for example, is not recognised
    // and passes.
    if (text.isEmpty() || !other.contains(text) || own.contains(text)) return;
    out << LayoutFault{QStringLiteral("stale-language"), objectPath(widget),
                       QStringLiteral("%1 %2 stays after the switch to %3")
                           .arg(QString::fromLatin1(where), shown(text), language)};
  };
  for (QWidget* widget : checkedWidgets(window)) {
    // A text that is one language in every language (a card the camp prints in Czech) says so.
    if (declares(widget, "keepsLanguage")) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) look(widget, label->text(), "text");
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      look(widget, button->text(), "text");
      look(widget, button->toolTip(), "tool tip");
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
      look(widget, edit->placeholderText(), "hint");
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
      look(widget, edit->placeholderText(), "hint");
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
      look(widget, edit->placeholderText(), "hint");
    if (auto* box = qobject_cast<QGroupBox*>(widget)) look(widget, box->title(), "title");
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) look(widget, tabs->tabText(i), "tab");
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i) look(widget, combo->itemText(i), "choice");
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
      QAbstractItemModel* model = view->model();
      // Only the first column of at most 200 top rows is read, which bounds the cost for long
      // models.
      const int rows = std::min(model->rowCount(view->rootIndex()), 200);
      for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        look(widget, index.data(Qt::DisplayRole).toString(), "row");
      }
    }
  }
  return out;
}

// Looks for colours of the scheme `before` in a window that now uses `now`. Icons are judged from
// their own pixmaps, surfaces from `shot`, which must have been taken after the switch.
QList<LayoutFault> checkThemeSwitch(QWidget* window, const QImage& shot, const ColorScheme& before,
                                    const ColorScheme& now) {
  // The surfaces of the scheme switched from that the new one uses nowhere.
  const QList<QColor> formerRoles = {before.surface,
                                     before.surfaceContainerLowest,
                                     before.surfaceContainerLow,
                                     before.surfaceContainer,
                                     before.surfaceContainerHigh,
                                     before.surfaceContainerHighest,
                                     before.surfaceVariant,
                                     before.primaryContainer,
                                     before.secondaryContainer,
                                     before.tertiaryContainer,
                                     before.primary,
                                     before.errorContainer};
  const QList<QColor> currentRoles = {now.primary,
                                      now.onPrimary,
                                      now.primaryContainer,
                                      now.onPrimaryContainer,
                                      now.secondary,
                                      now.onSecondary,
                                      now.secondaryContainer,
                                      now.onSecondaryContainer,
                                      now.tertiary,
                                      now.onTertiary,
                                      now.tertiaryContainer,
                                      now.onTertiaryContainer,
                                      now.error,
                                      now.onError,
                                      now.errorContainer,
                                      now.onErrorContainer,
                                      now.surface,
                                      now.onSurface,
                                      now.surfaceVariant,
                                      now.onSurfaceVariant,
                                      now.surfaceContainerLowest,
                                      now.surfaceContainerLow,
                                      now.surfaceContainer,
                                      now.surfaceContainerHigh,
                                      now.surfaceContainerHighest,
                                      now.inverseSurface,
                                      now.onInverseSurface,
                                      now.outline,
                                      now.outlineVariant,
                                      now.inversePrimary};
  const auto near = [](const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  };
  QList<QColor> stale;
  for (const QColor& former : formerRoles) {
    // A former surface that is within 8 per channel of any current colour, ink or surface, could
    // be painted rightly and is not searched for.
    if (std::none_of(currentRoles.cbegin(), currentRoles.cend(),
                     [&](const QColor& c) { return near(former, c, 8); })) {
      stale << former;
    }
  }
  // Icons have their own set of inks, so their faults are returned even when no surface colour is
  // left to look for.
  QList<LayoutFault> out = checkStaleIcons(window, before, now);
  if (stale.isEmpty()) return out;

  const QRect bounds = shot.rect();
  const int cols = bounds.width();
  const int rows = bounds.height();
  if (cols <= 0 || rows <= 0) return out;
  // Kept between renderings: tables of a window's size, allocated afresh each time, cost more in
  // page faults than the scan that fills them.
  static std::vector<char> staleAt, claimed;
  // assign() keeps the memory but resets every entry, so nothing of the previous window carries
  // over.
  staleAt.assign(size_t(cols) * rows, 0);
  claimed.assign(staleAt.size(), 0);
  const auto nearStale = [&](QRgb p) {
    const QColor c = QColor::fromRgb(p);
    return std::any_of(stale.cbegin(), stale.cend(),
                       [&](const QColor& s) { return near(c, s, 2); });
  };
  // Surfaces are long runs of one colour: each run is compared with the stale colours once.
  for (int y = 0; y < rows; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    QRgb last = line[0];
    char lastStale = nearStale(last);
    for (int x = 0; x < cols; ++x) {
      if (line[x] != last) last = line[x], lastStale = nearStale(last);
      staleAt[size_t(y) * cols + x] = lastStale;
    }
  }
  // The stale pixels no widget has claimed yet, summed over every rectangle from the top left
  // corner: a widget's count is then four look-ups instead of a walk over its pixels. Claims are
  // few (pictures, then each widget reported), and each builds the sums anew.
  static std::vector<qint32> sums;
  // One row and one column more than the picture: the first of each stay 0, so rectangles touching
  // the top or left edge need no special case.
  sums.assign(size_t(cols + 1) * (rows + 1), 0);
  const auto sumUp = [&] {
    for (int y = 0; y < rows; ++y) {
      qint32 row = 0;
      for (int x = 0; x < cols; ++x) {
        const size_t at = size_t(y) * cols + x;
        row += (staleAt[at] && !claimed[at]) ? 1 : 0;
        // The sum above plus this row's count so far gives the count of the whole rectangle from
        // the corner to this pixel.
        sums[size_t(y + 1) * (cols + 1) + x + 1] = sums[size_t(y) * (cols + 1) + x + 1] + row;
      }
    }
  };
  const auto unclaimedStaleIn = [&](const QRect& rect) -> qint64 {
    const auto at = [&](int x, int y) { return qint64(sums[size_t(y) * (cols + 1) + x]); };
    // Takes the part below and right of the corner, subtracts the strips to the left and above,
    // and adds back their common corner, which was subtracted twice. QRect's right and bottom are
    // the last pixels inside, hence the + 1. The rectangle must lie within the picture.
    return at(rect.right() + 1, rect.bottom() + 1) - at(rect.left(), rect.bottom() + 1) -
           at(rect.right() + 1, rect.top()) + at(rect.left(), rect.top());
  };
  QList<QWidget*> widgets = checkedWidgets(window);
  const auto depth = [window](const QWidget* w) {
    int d = 0;
    for (; w && w != window; w = w->parentWidget()) ++d;
    return d;
  };
  // The outermost widget that is mostly the former colours is the one that paints them: the
  // children drawn on it are not reported again.
  std::stable_sort(widgets.begin(), widgets.end(),
                   [&](QWidget* a, QWidget* b) { return depth(a) < depth(b); });
  const auto claim = [&](const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) claimed[size_t(y) * cols + x] = 1;
    }
  };
  // Pictures keep their own colours: their pixels count for nobody.
  for (QWidget* widget : widgets) {
    const auto* label = qobject_cast<QLabel*>(widget);
    if ((label && !label->pixmap().isNull()) || widget->inherits("NetworkImageView") ||
        declares(widget, "showsPicture")) {
      claim(visibleRectInWindow(widget, window).intersected(bounds));
    }
  }
  // Must follow the picture claims and be repeated after each later claim, as the sums do not
  // notice changes in `claimed`.
  sumUp();
  for (QWidget* widget : widgets) {
    const QRect rect = visibleRectInWindow(widget, window).intersected(bounds);
    if (rect.isEmpty()) continue;
    const qint64 count = unclaimedStaleIn(rect);
    const qint64 area = qint64(rect.width()) * rect.height();
    // At least 300 pixels and 40 % of the visible area must be stale. A 20×20 widget needs 300 of
    // its 400 pixels, a 100×20 one 800 of 2000. A parent below the limit claims nothing, so its
    // children are still judged on their own.
    if (count < 300 || count * 10 < area * 4) continue;
    // Claimed before the path is compared: a widget already reported for its icon gets no second
    // fault, yet its surface still must not be counted for its children.
    claim(rect);
    sumUp();
    const QString path = objectPath(widget);
    if (std::any_of(out.cbegin(), out.cend(),
                    [&](const LayoutFault& f) { return f.widget == path; }))
      continue;
    out << LayoutFault{QStringLiteral("stale-theme"), path,
                       QStringLiteral("%1 % of it keeps the former scheme's colours")
                           .arg(count * 100 / std::max<qint64>(area, 1))};
  }
  return out;
}

// The order of the colours does not matter: the lighter one is always the numerator. Equal colours
// give 1, black and white give 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace layout_check
