/*
 * Shows a time as one rich-text label made of two styled spans, relative and absolute. The
 * constructor and setTime both go through updateText, which builds the markup and sets the
 * unstyled text as the accessible name. The text is formatted only at those moments, so it stays
 * as it is until setTime is called again.
 */
#include "widgets/common/relative_time.h"

#include "utils/date_formatter.h"

namespace {

// Writes a font as inline CSS. The family is included only when it was set explicitly, so
// otherwise the label's own applies. A QFont holds its size in pixels or in points, and the unused
// one reads as -1, hence the two branches. The default main style gives
// "font-size:14px;font-weight:500;".
QString css(const QFont& font, const std::optional<QColor>& color) {
  QString style;
  if (font.resolveMask() & QFont::FamilyResolved)
    style += QStringLiteral("font-family:'%1';").arg(font.family());
  if (font.pixelSize() > 0) {
    style += QStringLiteral("font-size:%1px;").arg(font.pixelSize());
  } else if (font.pointSizeF() > 0) {
    style += QStringLiteral("font-size:%1pt;").arg(font.pointSizeF());
  }
  style += QStringLiteral("font-weight:%1;").arg(font.weight());
  if (font.italic()) style += QStringLiteral("font-style:italic;");
  // Without a colour of its own the span takes the label's, so it follows the theme.
  if (color) style += QStringLiteral("color:%1;").arg(color->name(QColor::HexRgb));
  return style;
}

}  // namespace

RelativeTime::Style RelativeTime::defaultMainStyle() {
  QFont font;
  font.setPixelSize(14);
  font.setWeight(QFont::Medium);
  return {font, std::nullopt};
}

RelativeTime::Style RelativeTime::defaultSecondaryStyle() {
  QFont font;
  font.setPixelSize(11);
  // A fixed grey, so unlike the main text this part doesn't follow the theme.
  return {font, QColor(0x9E, 0x9E, 0x9E)};
}

RelativeTime::RelativeTime(QDateTime time, std::optional<Style> mainStyle,
                           std::optional<Style> secondaryStyle, bool twoLines, QWidget* parent)
    : QLabel(parent),
      _time(std::move(time)),
      _main(mainStyle.value_or(defaultMainStyle())),
      _secondary(secondaryStyle.value_or(defaultSecondaryStyle())),
      _twoLines(twoLines) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  updateText();
}

void RelativeTime::setTime(QDateTime time) {
  _time = std::move(time);
  updateText();
}

QString RelativeTime::plainText() const {
  return formatRelativeTime(_time) + (_twoLines ? QStringLiteral("\n") : QStringLiteral("  ")) +
         u'(' + formatAbsoluteTime(_time) + u')';
}

void RelativeTime::updateText() {
  // Rich text collapses ordinary blanks, so the gap needs non-breaking ones.
  const QString separator = _twoLines ? QStringLiteral("<br>") : QStringLiteral("&nbsp;&nbsp;");
  // All five values go in through one arg call, so a percent sign inside one of them isn't taken
  // for a placeholder.
  setText(QStringLiteral("<span style=\"%1\">%2</span>%3<span style=\"%4\">(%5)</span>")
              .arg(css(_main.font, _main.color), formatRelativeTime(_time).toHtmlEscaped(),
                   separator, css(_secondary.font, _secondary.color),
                   formatAbsoluteTime(_time).toHtmlEscaped()));
  setAccessibleName(plainText());
}
