/*
 * Turns headings, positions and tilt values into the painted parts of a compass display: a
 * rotating dial with markers for other users, two levels, a calibration hint and two position
 * panels. Free functions hold the calculations, limits and texts; the widgets call them when a
 * setter runs or while painting. Setters store their value, or animate towards it, and refresh
 * what shows it; none reads a sensor itself. Label texts and their style sheets stay as they were
 * set until retranslate or setFix runs again, while painted areas read the theme at each paint.
 */
#include "widgets/field_tools/compass_views.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "game_logic/geo/web_mercator.h"
#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

using namespace compass_look;

constexpr double kDialEarthRadius = 6378137.0;
// Degrees in one radian: dividing degrees by it gives radians, multiplying radians by it gives
// degrees. 90 / 57.2958 is about 1.5708.
constexpr double kDegrees = 180.0 / M_PI;

QString compassText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QColor alpha(QColor color, int a) {
  color.setAlpha(a);
  return color;
}

// The panels' card: rounded 12, the highest surface container at alpha 120.
void paintCompassCard(QWidget* widget) {
  // Must run inside the widget's own paintEvent, where Qt lets a painter open on a widget.
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(alpha(Theme::instance().colors().surfaceContainerHighest, 120));
  painter.drawRoundedRect(QRectF(widget->rect()), 12, 12);
}

QLabel* smallLabel(QWidget* parent, TextStyle style = TextStyle::BodySmall) {
  auto* label = new QLabel(parent);
  QFont font = Theme::font(style);
  label->setFont(font);
  return label;
}

// A widget whose look is a function given by its owner. The function runs at each paint event and
// so sees the owner's current fields; after a change to them, update() must be called on this
// widget to show it.
class PaintedArea : public QWidget {
 public:
  PaintedArea(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
      : QWidget(parent), _paint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _paint(painter, QRectF(rect()));
  }

 private:
  std::function<void(QPainter&, const QRectF&)> _paint;
};

}  // namespace

// Initials for the marker: the first letters of the first two words, or the first two letters of a
// single word. "red fox den" gives RF, "fox" gives FO, and a blank name gives an empty string.
QString UserBearing::shortName() const {
  const QStringList words =
      name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QString();
  if (words.size() == 1) return words.first().left(2).toUpper();
  return (words.at(0).left(1) + words.at(1).left(1)).toUpper();
}

// Start direction of the great circle from point 1 to point 2, clockwise from north. atan2 gives
// -180 to 180; adding 360 and taking the remainder moves that to 0 up to 360. From (0, 0) to (0,
// -1), y is negative and x is 0, so -90 becomes 270, west.
double initialBearingDegrees(double lat1, double lng1, double lat2, double lng2) {
  const double p1 = lat1 / kDegrees;
  const double p2 = lat2 / kDegrees;
  const double dl = (lng2 - lng1) / kDegrees;
  const double y = std::sin(dl) * std::cos(p2);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  return std::fmod(std::atan2(y, x) * kDegrees + 360.0, 360.0);
}

// Bearings start at the own fix, so without one, or with showExplorer off, the list is empty.
// Entries lacking a latitude or longitude are skipped. The order is kept, and the dial colours
// markers by index, so a skipped entry shifts the colours of those after it.
QList<UserBearing> userBearings(const std::optional<PositionFix>& own, bool showExplorer,
                                const QList<IncomingPosition>& positions) {
  QList<UserBearing> markers;
  if (!showExplorer || !own) return markers;
  for (const IncomingPosition& other : positions) {
    if (!other.lat || !other.lng) continue;
    markers.append({other.displayName(),
                    initialBearingDegrees(own->latitude, own->longitude, *other.lat, *other.lng),
                    geo::sphereDistanceMetres(own->latitude, own->longitude, *other.lat, *other.lng,
                                              kDialEarthRadius)});
  }
  return markers;
}

QString markerDistanceText(double metres) {
  if (metres >= 1000) return QString::number(metres / 1000.0, 'f', 1) + QStringLiteral(" km");
  return QString::number(std::lround(metres)) + QStringLiteral(" m");
}

QColor markerColor(int index) {
  static const QColor colors[] = {compass_look::kBlue,      compass_look::kGreen,
                                  compass_look::kOrange,    QColor(0x9C, 0x27, 0xB0),
                                  QColor(0x00, 0x96, 0x88), QColor(0xE9, 0x1E, 0x63)};
  return colors[index % 6];
}

// Zero when tiltX is 0 and tiltY is negative; a positive tiltX then gives a positive angle. With
// tiltX 0.1 and tiltY -1 it is atan2(0.1, 1), about 5.7 degrees. Scaling both inputs by the same
// positive factor changes nothing.
double rollDegrees(double tiltX, double tiltY) { return std::atan2(tiltX, -tiltY) * kDegrees; }

// Both sides of zero share the limits. The 1.5 degrees are also the limit in levelText; if only
// one is changed, the tick and the green no longer appear together.
QColor levelColor(double angle) {
  const double a = std::abs(angle);
  if (a < 1.5) return compass_look::kGreen;
  if (a < 10) return compass_look::kOrange;
  return kRedAccent;  // also not a number
}

QString levelText(double angle) {
  if (std::abs(angle) < 1.5) return compassText("Vyrovnáno ✓", "Leveled ✓");
  // A negative number brings its own minus, so only the plus is added: 3.24 gives "+3.2°" and
  // -3.24 gives "-3.2°".
  return (angle > 0 ? QStringLiteral("+") : QString()) + QString::number(angle, 'f', 1) +
         QChar(0x00B0);
}

// The scale has 15 degrees on each side, spread over 0.45 of the width. At width 300 a degree is 9
// pixels, so 5 degrees lands at 195, and beyond 15 degrees the marker stops at 15 or 285. The tick
// spacing in LineLevelPanel uses the same formula and must change with it.
double lineLevelMarkerX(double angle, double width) {
  const double cx = width / 2;
  const double step = 0.45 * width / 15;
  return std::clamp(cx + angle * step, cx - 0.45 * width, cx + 0.45 * width);
}

// Judged by the length of the tilt vector, so its direction does not matter: (0.1, 0.1) has length
// 0.14 and is orange.
QColor bubbleColor(double tiltX, double tiltY) {
  const double g = std::sqrt(tiltX * tiltX + tiltY * tiltY);
  if (g < 0.06) return alpha(compass_look::kGreen, 180);
  if (g < 0.2) return alpha(compass_look::kOrange, 180);
  return alpha(kRed, 180);
}

// The bar count and the wording are picked from the accuracy alone. The unrounded value is
// compared: 4.7 is excellent although the text shows ±5 m. A NaN fails each comparison and ends in
// the last grade, with a dash for the number.
SatelliteQuality satelliteQuality(const std::optional<PositionFix>& fix) {
  if (!fix) return {0, kGrey, compassText("GPS nedostupný", "GPS unavailable")};
  const double accuracy = fix->accuracy;
  // A fix without an accuracy says there is none, as the GPS panel beside it does.
  const QString n =
      std::isfinite(accuracy) ? QString::number(std::lround(accuracy)) : QStringLiteral(" —");
  // %1 is filled after the language is chosen, so both strings of a pair must contain it.
  const auto text = [&n](const char* cs, const char* en) { return compassText(cs, en).arg(n); };
  if (accuracy < 5)
    return {12, compass_look::kGreen, text("Vynikající (±%1 m)", "Excellent (±%1 m)")};
  if (accuracy < 10) return {9, kLightGreen, text("Dobrý (±%1 m)", "Good (±%1 m)")};
  if (accuracy < 20) return {6, compass_look::kOrange, text("Průměrný (±%1 m)", "Average (±%1 m)")};
  return {3, kRedAccent, text("Slabý (±%1 m)", "Weak (±%1 m)")};
}

// The sign becomes the hemisphere letter and the number is shown without it: -14.5 as a longitude
// gives "14.50000° W". Zero counts as N or E.
QString coordinateText(double value, bool latitude) {
  const QChar hemisphere = latitude ? (value >= 0 ? u'N' : u'S') : (value >= 0 ? u'E' : u'W');
  return QString::number(std::abs(value), 'f', 5) + QStringLiteral("° ") + hemisphere;
}

CompassDial::CompassDial(QWidget* parent)
    : QWidget(parent), _animation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("compassDial"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(160, 160);
  _animation->setDuration(250);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  // _drawn is the heading on screen, which trails the requested one while the animation runs.
  // Painting and pointAt read only _drawn, so the face and the markers move together.
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _drawn = value.toDouble();
    update();
  });
}

void CompassDial::setHeading(std::optional<double> heading) {
  if (!heading) return;  // north stays up until a heading is known
  // Along the shorter way across north.
  double target = *heading;
  while (target - _drawn > 180) target -= 360;
  while (target - _drawn < -180) target += 360;
  if (std::abs(target - _drawn) < 0.05) return;
  _animation->stop();
  // Starting at _drawn lets a heading that arrives in mid-turn carry on from the angle on screen
  // without a jump.
  _animation->setStartValue(_drawn);
  _animation->setEndValue(target);
  _animation->start();
}

void CompassDial::setMarkers(QList<UserBearing> markers) {
  _markers = std::move(markers);
  update();
}

double CompassDial::radius() const { return std::min(width(), height()) / 2.0; }

// Maps a compass angle to widget coordinates, with _drawn at the top. Screen y grows downwards,
// hence the minus before the cosine. With _drawn 90, an angle of 90 gives t = 0 and lies straight
// above the centre.
QPointF CompassDial::pointAt(double angleDegrees, double distance) const {
  const double t = (angleDegrees - _drawn) / kDegrees;
  return QRectF(rect()).center() + QPointF(distance * std::sin(t), -distance * std::cos(t));
}

QPointF CompassDial::markerCentre(int index) const {
  return pointAt(_markers.at(index).bearing, 0.88 * radius());
}

// Paints in two coordinate systems. Ticks, letters and needle are drawn around the origin with the
// painter turned by -_drawn; the disc, markers, hub and top pointer are drawn unturned in widget
// coordinates. Later shapes cover earlier ones, so the order of the blocks matters.
void CompassDial::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const double r = radius();
  const QPointF c = QRectF(rect()).center();
  painter.setPen(QPen(alpha(colors.onSurface, 50), 1.5));
  painter.setBrush(alpha(colors.onSurface, 18));
  painter.drawEllipse(c, r, r);

  painter.save();
  painter.translate(c);
  painter.rotate(-_drawn);
  // The 72 ticks lie 5 degrees apart and each sixth is a major one, so the long ticks stand at 0,
  // 30, 60 and so on.
  for (int i = 0; i < 72; ++i) {
    const bool major = i % 6 == 0;
    QPen pen(alpha(colors.onSurface, major ? 160 : 70), major ? 1.5 : 1);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double t = i * 5 / kDegrees;
    const double outer = 0.96 * r;
    const double inner = outer - (major ? 0.11 : 0.055) * r;
    painter.drawLine(QPointF(outer * std::sin(t), -outer * std::cos(t)),
                     QPointF(inner * std::sin(t), -inner * std::cos(t)));
  }
  static const char* const letters[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  for (int i = 0; i < 8; ++i) {
    const bool cardinal = i % 2 == 0;
    const double t = i * 45 / kDegrees;
    const double d = (cardinal ? 0.66 : 0.7) * r;
    QFont font = Theme::font(TextStyle::TitleMedium);
    // The size follows the radius; the lower limit of 1 is there because Qt does not accept a
    // pixel size of 0 or less.
    font.setPixelSize(std::max(1, int(std::lround((cardinal ? 0.145 : 0.1) * r))));
    font.setWeight(i == 0 ? QFont::Bold : QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(i == 0 ? kRed : alpha(colors.onSurface, cardinal ? 230 : 150));
    const QPointF at(d * std::sin(t), -d * std::cos(t));
    painter.drawText(QRectF(at.x() - r / 4, at.y() - r / 4, r / 2, r / 2), Qt::AlignCenter,
                     QString::fromLatin1(letters[i]));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(alpha(kRed, 230));
  // The red half of the needle points to -y, which the rotation turns to north: with _drawn 90 it
  // points left. The half drawn after it points the opposite way.
  painter.drawPolygon(QPolygonF{QPointF(0, -0.52 * r), QPointF(0.042 * r, 0.042 * r),
                                QPointF(-0.042 * r, 0.042 * r)});
  painter.setBrush(alpha(colors.onSurface, 80));
  painter.drawPolygon(QPolygonF{QPointF(0, 0.42 * r), QPointF(0.042 * r, -0.042 * r),
                                QPointF(-0.042 * r, -0.042 * r)});
  // Needed before the markers: pointAt already takes _drawn into account, so with the rotation
  // still on they would be turned twice.
  painter.restore();

  // The markers turn with the face; their labels stay upright.
  const double m = 0.082 * r;
  for (int i = 0; i < _markers.size(); ++i) {
    const QColor color = markerColor(i);
    const QPointF at = markerCentre(i);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at, m, m);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    painter.drawEllipse(at, m, m);
    QFont initials = Theme::font(TextStyle::LabelLarge);
    initials.setPixelSize(std::max(1, int(std::lround(0.95 * m))));
    initials.setBold(true);
    painter.setFont(initials);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(at.x() - m, at.y() - m, 2 * m, 2 * m), Qt::AlignCenter,
                     _markers.at(i).shortName());
    QFont distance = Theme::font(TextStyle::LabelSmall);
    distance.setPixelSize(std::max(1, int(std::lround(0.062 * r))));
    distance.setWeight(QFont::DemiBold);
    painter.setFont(distance);
    painter.setPen(color);
    const double h = QFontMetricsF(distance).height();
    painter.drawText(QRectF(at.x() - 2 * r, at.y() + m + 3, 4 * r, h),
                     Qt::AlignHCenter | Qt::AlignTop, markerDistanceText(_markers.at(i).distance));
  }

  painter.setPen(Qt::NoPen);
  painter.setBrush(alpha(colors.onSurface, 140));
  painter.drawEllipse(c, 7, 7);
  painter.setBrush(colors.surface);
  painter.drawEllipse(c, 4, 4);
  // The pointer stays at the top with its tip towards the rim while the face turns beneath it, so
  // the mark under it is the drawn heading.
  const double top = c.y() - 0.96 * r;
  painter.setBrush(alpha(colors.primary, 210));
  painter.drawPolygon(QPolygonF{QPointF(c.x(), top + 14), QPointF(c.x() - 8, top + 26),
                                QPointF(c.x() + 8, top + 26)});
}

BubbleLevel::BubbleLevel(QWidget* parent) : QWidget(parent) {
  // Mouse events pass to whatever lies beneath, so the level can cover another widget without
  // blocking it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BubbleLevel::setTilt(double x, double y) {
  if (_x == x && _y == y) return;
  _x = x;
  _y = y;
  update();
}

void BubbleLevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplies with the alphas below, so the whole level stays faint: a line with alpha 60 ends at
  // about 9 of 255.
  painter.setOpacity(0.15);
  const double big = 0.88 * std::min(width(), height()) / 2.0;
  const QPointF c = QRectF(rect()).center();
  painter.setPen(QPen(alpha(compass_look::kBlue, 60), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(c, big, big);
  painter.setPen(QPen(alpha(compass_look::kBlue, 50), 1));
  painter.drawLine(QPointF(c.x() - big, c.y()), QPointF(c.x() + big, c.y()));
  painter.drawLine(QPointF(c.x(), c.y() - big), QPointF(c.x(), c.y() + big));
  painter.setPen(Qt::NoPen);
  painter.setBrush(alpha(compass_look::kBlue, 80));
  painter.drawEllipse(c, 0.055 * big, 0.055 * big);
  painter.setBrush(bubbleColor(_x, _y));
  // A positive _y moves the bubble up, as screen y grows downwards. A tilt of 1 shifts it by 0.65
  // of the ring's radius; the shift is not clamped.
  painter.drawEllipse(QPointF(c.x() + _x * 0.65 * big, c.y() - _y * 0.65 * big), 0.075 * big,
                      0.075 * big);
}

LineLevelPanel::LineLevelPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("lineLevel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  _icon = new QLabel(this);
  _label = smallLabel(this, TextStyle::LabelSmall);
  _value = smallLabel(this, TextStyle::LabelMedium);
  QFont bold = _value->font();
  bold.setBold(true);
  _value->setFont(bold);
  header->addWidget(_icon);
  header->addWidget(_label, 1);
  header->addWidget(_value);
  column->addLayout(header);
  _drawing = new PaintedArea(
      [this](QPainter& painter, const QRectF& area) {
        const ColorScheme& colors = Theme::instance().colors();
        const QColor state = levelColor(_angle);
        const double w = area.width();
        const double cx = w / 2;
        const double cy = area.height() / 2;
        const double s = 0.45 * w / 15;
        painter.setPen(QPen(alpha(colors.onSurface, 100), 1.5));
        painter.drawLine(QPointF(cx, cy - 10), QPointF(cx, cy + 10));
        painter.setPen(QPen(alpha(colors.onSurface, 50), 1));
        for (int i = 1; i <= 15; ++i) {
          const double h = i % 5 == 0 ? 8 : 4;
          for (const int side : {-1, 1})
            painter.drawLine(QPointF(cx + side * i * s, cy - h),
                             QPointF(cx + side * i * s, cy + h));
        }
        const double a = _angle / kDegrees;
        const double half = 0.48 * w;
        QPen line(state, 3.5);
        line.setCapStyle(Qt::RoundCap);
        painter.setPen(line);
        // A positive angle raises the right end by sin(a) times the half length, while the dot on
        // the scale moves right. The line keeps the true angle even where the dot has stopped at
        // 15 degrees.
        painter.drawLine(QPointF(cx - std::cos(a) * half, cy + std::sin(a) * half),
                         QPointF(cx + std::cos(a) * half, cy - std::sin(a) * half));
        const QPointF marker(lineLevelMarkerX(_angle, w), cy);
        painter.setPen(Qt::NoPen);
        painter.setBrush(state);
        painter.drawEllipse(marker, 5, 5);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(marker, 2.5, 2.5);
      },
      this);
  _drawing->setFixedHeight(48);
  column->addWidget(_drawing);
  retranslate();
}

void LineLevelPanel::setAngle(double angle) {
  _angle = angle;
  // The number, its colour and the icon depend on the angle too, so the labels are set again and
  // not only the drawing.
  retranslate();
  _drawing->update();
}

QString LineLevelPanel::valueText() const { return _value->text(); }

void LineLevelPanel::retranslate() {
  const QColor state = levelColor(_angle);
  _icon->setPixmap(materialIconPixmap(u"straighten", 14, state, devicePixelRatioF()));
  _label->setText(compassText("Vodováha", "Level"));
  _label->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(Theme::css(alpha(Theme::instance().colors().onSurface, 160))));
  _value->setText(levelText(_angle));
  _value->setStyleSheet(QStringLiteral("color: %1;").arg(state.name()));
}

void LineLevelPanel::paintEvent(QPaintEvent*) { paintCompassCard(this); }

CalibrationBanner::CalibrationBanner(QWidget* parent)
    : QWidget(parent), _progress(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("calibrationBanner"));
  _progress->setStartValue(0.0);
  _progress->setEndValue(1.0);
  _progress->setDuration(2000);
  _progress->setLoopCount(-1);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 8, 10);
  row->setSpacing(12);
  _figure = new PaintedArea(
      [this](QPainter& painter, const QRectF& area) {
        const ColorScheme& colors = Theme::instance().colors();
        const QColor ink = colors.onErrorContainer;
        const double w = area.width();
        const double h = area.height();
        QPainterPath path;
        // One sine across and a sine of double speed down trace a lying figure eight. At t = 0 it
        // is at the centre, at t = π/4 at 0.71 of the sideways swing and the full downward one; i
        // = 120 returns to the start and closes the curve.
        for (int i = 0; i <= 120; ++i) {
          const double t = 2 * M_PI * i / 120;
          const QPointF p(w / 2 + 0.42 * w * std::sin(t), h / 2 + 0.28 * h * std::sin(2 * t));
          if (i == 0)
            path.moveTo(p);
          else
            path.lineTo(p);
        }
        QPen pen(alpha(ink, 50), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPath(path);
        // The dot uses the same formula as the path and so runs along it once per 2-second loop; a
        // change to one must be made in the other.
        const double t = 2 * M_PI * _progress->currentValue().toDouble();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(
            QPointF(w / 2 + 0.42 * w * std::sin(t), h / 2 + 0.28 * h * std::sin(2 * t)), 4, 4);
      },
      this);
  _figure->setFixedSize(40, 40);
  connect(_progress, &QVariantAnimation::valueChanged, _figure, [this] { _figure->update(); });
  row->addWidget(_figure);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = smallLabel(this, TextStyle::LabelMedium);
  QFont bold = _title->font();
  bold.setBold(true);
  _title->setFont(bold);
  _body = smallLabel(this);
  _body->setWordWrap(true);
  texts->addWidget(_title);
  texts->addWidget(_body);
  row->addLayout(texts, 1);
  _dismiss = new QPushButton(this);
  _dismiss->setObjectName(QStringLiteral("calibrationDismiss"));
  _dismiss->setFlat(true);
  // The banner does not hide itself on a click; that is left to the receiver of dismissed.
  connect(_dismiss, &QPushButton::clicked, this, &CalibrationBanner::dismissed);
  row->addWidget(_dismiss);
  retranslate();
}

void CalibrationBanner::retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(compassText("Kalibrujte kompas", "Calibrate compass"));
  _body->setText(compassText("Pomalu otočte telefon ve tvaru osmičky",
                             "Slowly rotate the phone in a figure-8 motion"));
  _dismiss->setText(compassText("Rozumím", "Got it"));
  _title->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onErrorContainer.name()));
  _body->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(alpha(colors.onErrorContainer, 200))));
  _dismiss->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onErrorContainer.name()));
}

void CalibrationBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::instance().colors().errorContainer);
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void CalibrationBanner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _progress->start();
}

void CalibrationBanner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The loop count of -1 never ends by itself, so without this the animation would go on ticking
  // for a hidden figure.
  _progress->stop();
}

GpsInfoPanel::GpsInfoPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gpsPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  _waiting = smallLabel(this);
  _waiting->setAlignment(Qt::AlignCenter);
  column->addWidget(_waiting);
  _values = new QWidget(this);
  auto* row = new QHBoxLayout(_values);
  row->setContentsMargins(0, 0, 0, 0);
  // Builds a line of icon and label and stores the new label in the member passed by reference.
  // The returned layout has no parent until addLayout takes it over.
  const auto item = [this](const QString& icon, QLabel*& text) {
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    line->addWidget(new MaterialIconLabel(icon, 12, Theme::instance().colors().primary, _values));
    text = smallLabel(_values);
    text->setProperty("keepsLanguage", true);
    line->addWidget(text, 1);
    return line;
  };
  auto* left = new QVBoxLayout;
  left->addLayout(item(QStringLiteral("north"), _lat));
  left->addLayout(item(QStringLiteral("east"), _lng));
  auto* right = new QVBoxLayout;
  right->addLayout(item(QStringLiteral("arrow_upward"), _alt));
  right->addLayout(item(QStringLiteral("my_location"), _acc));
  row->addStretch(1);
  row->addLayout(left);
  row->addStretch(1);
  auto* divider = new QFrame(_values);
  divider->setFixedSize(1, 38);
  divider->setStyleSheet(
      QStringLiteral("background: %1;").arg(Theme::css(Theme::instance().colors().outlineVariant)));
  row->addWidget(divider);
  row->addStretch(1);
  row->addLayout(right);
  row->addStretch(1);
  column->addWidget(_values);
  setFix(std::nullopt);
}

void GpsInfoPanel::setFix(const std::optional<PositionFix>& fix) {
  _fix = fix;
  _waiting->setVisible(!fix);
  _values->setVisible(fix.has_value());
  _waiting->setText(compassText("Čekám na GPS…", "Waiting for GPS…"));
  _waiting->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().onSurfaceVariant)));
  // The value labels keep their last texts here, only hidden; that is why texts() decides by _fix
  // which labels to read.
  if (!fix) return;
  _lat->setText(coordinateText(fix->latitude, true));
  _lng->setText(coordinateText(fix->longitude, false));
  // A NaN altitude is caught first because lround has no defined result for it.
  _alt->setText(std::isnan(fix->altitude)
                    ? QStringLiteral("— m GPS")
                    : QString::number(std::lround(fix->altitude)) + QStringLiteral(" m GPS"));
  _acc->setText(std::isnan(fix->accuracy)
                    ? QStringLiteral("± — m")
                    : QStringLiteral("±") + QString::number(std::lround(fix->accuracy)) +
                          QStringLiteral(" m"));
}

QStringList GpsInfoPanel::texts() const {
  if (!_fix) return {_waiting->text()};
  return {_lat->text(), _lng->text(), _alt->text(), _acc->text()};
}

void GpsInfoPanel::paintEvent(QPaintEvent*) { paintCompassCard(this); }

SatellitePanel::SatellitePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("satellitePanel"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  _icon = new QLabel(this);
  row->addWidget(_icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(5);
  _text = smallLabel(this);
  column->addWidget(_text);
  _bars = new PaintedArea(
      [this](QPainter& painter, const QRectF& area) {
        // The twelve slots match the highest litBars that satelliteQuality returns. Each bar is 2
        // pixels narrower than its slot, which leaves a gap of 2 between neighbours. With litBars
        // 9, indexes 0 to 8 are lit.
        const double slot = area.width() / 12;
        for (int i = 0; i < 12; ++i) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(i < _quality.litBars ? alpha(_quality.color, 215)
                                                : alpha(Theme::instance().colors().onSurface, 28));
          painter.drawRoundedRect(QRectF(i * slot + 1, 0, slot - 2, 8), 2, 2);
        }
      },
      this);
  _bars->setFixedHeight(8);
  column->addWidget(_bars);
  row->addLayout(column, 1);
  setFix(std::nullopt);
}

void SatellitePanel::setFix(const std::optional<PositionFix>& fix) {
  // Stored first, because the icon, the text and the next paint of _bars all take their values
  // from _quality.
  _quality = satelliteQuality(fix);
  _icon->setPixmap(materialIconPixmap(u"satellite_alt", 16, _quality.color, devicePixelRatioF()));
  _text->setText(_quality.text);
  _bars->update();
}

void SatellitePanel::paintEvent(QPaintEvent*) { paintCompassCard(this); }
