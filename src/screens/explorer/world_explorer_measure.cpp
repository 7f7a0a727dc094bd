// The map's measuring and elevation tools: the round button below the others, the measure card
// over the map's top left, the measured line and points and the elevation profile sheet.
// Nothing of it is stored: every visit starts with measuring off.

#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/explorer/map_tools/measure_overlay.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/measure_elevation.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/map_round_button.h"

namespace world_explorer_measure_detail {

using namespace std::chrono_literals;

constexpr int kElevationSnackMs = 2000;
const QString kMeasureKey = QStringLiteral("measure:");

// A measured point: a red disc in a white ring.
class MeasurePointView : public QWidget {
 public:
  MeasurePointView() {
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xF4, 0x43, 0x36));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

QString shortestText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace world_explorer_measure_detail

using namespace world_explorer_measure_detail;

void WorldExplorerScreen::addMapToolButtons(QVBoxLayout* buttons) {
  _elevation = std::make_unique<measure_elevation::ElevationService>();
  _measureButton = new MapRoundButton(QStringLiteral("straighten"), 22, _buttonColumn);
  _measureButton->setObjectName(QStringLiteral("measureButton"));
  connect(_measureButton, &QAbstractButton::clicked, this, [this] { toggleMeasuring(); });
  buttons->addWidget(_measureButton);

  _measureOverlay = new MeasureOverlay(_stack);
  _measureOverlay->hide();
  connect(_measureOverlay, &MeasureOverlay::undoClicked, this, [this] {
    QList<geo::LatLng> points = _measurePoints;
    if (!points.isEmpty()) points.removeLast();
    setMeasurePoints(points);
  });
  connect(_measureOverlay, &MeasureOverlay::closeClicked, this, [this] {
    if (_measurePoints.isEmpty()) {
      toggleMeasuring();
    } else {
      setMeasurePoints({});
    }
  });
  connect(_measureOverlay, &MeasureOverlay::elevationClicked, this, [this] {
    spawn(fetchMeasurementElevation(_measurePoints),
          QStringLiteral("WorldExplorerScreen.elevation"), ErrorKind::caught);
  });

  // The map's tap goes to the measuring first; what it leaves is no tool's business here.
  connect(_map, &MapView::tapped, this, [this](geo::LatLng point) { takeMeasureTap(point); });
}

void WorldExplorerScreen::endMapTools() {
  // What is on the wire ends with the page.
  _elevation.reset();
}

// --- measuring ---

void WorldExplorerScreen::toggleMeasuring() {
  _measuring = !_measuring;
  if (!_measuring) _measurePoints = {};
  refreshMapTools();
  refreshLines();
  refreshMarkers();
}

bool WorldExplorerScreen::takeMeasureTap(geo::LatLng point) {
  if (!_measuring) return false;
  QList<geo::LatLng> points = _measurePoints;
  points << point;
  setMeasurePoints(points);
  return true;
}

void WorldExplorerScreen::setMeasurePoints(QList<geo::LatLng> points) {
  _measurePoints = std::move(points);
  refreshMapTools();
  refreshLines();
  refreshMarkers();
}

bool WorldExplorerScreen::takeMapToolMarkerTap(const QString& key) {
  if (key.startsWith(kMeasureKey)) {
    // A tap on a measured point measures on to it (a loop closes on its start).
    const int index = key.mid(kMeasureKey.size()).toInt();
    if (index >= 0 && index < _measurePoints.size()) takeMeasureTap(_measurePoints[index]);
    return true;
  }
  return false;
}

QList<MapPolyline> WorldExplorerScreen::measureLines() const {
  if (!_measuring || _measurePoints.size() < 2) return {};
  return {MapPolyline{_measurePoints, QColor(0xF4, 0x43, 0x36, 200), 2.5}};
}

QString WorldExplorerScreen::mapToolMarkerSignature() const {
  QString text = QString::number(_measuring) + u'|';
  for (const geo::LatLng& point : _measurePoints)
    text += shortestText(point.lat) + u',' + shortestText(point.lng) + u';';
  return text;
}

QList<MapMarker> WorldExplorerScreen::mapToolMarkers() const {
  QList<MapMarker> markers;
  if (_measuring) {
    for (qsizetype i = 0; i < _measurePoints.size(); ++i) {
      MapMarker point;
      point.key = kMeasureKey + QString::number(i);
      point.point = _measurePoints[i];
      point.size = QSize(12, 12);
      point.hitSize = QSize(24, 24);
      point.view = new MeasurePointView;
      point.accessibleName = QStringLiteral("Bod měření %1").arg(i + 1);
      markers << point;
    }
  }
  return markers;
}

QCoro::Task<void> WorldExplorerScreen::fetchMeasurementElevation(QList<geo::LatLng> points) {
  QPointer<WorldExplorerScreen> self(this);
  measure_elevation::ElevationService* service = _elevation.get();
  std::optional<TrailProfile> profile;
  try {
    profile = co_await service->fetchProfile(points);
  } catch (const std::exception& error) {
    // A page that is gone (or closing, which cancels the request) says nothing.
    if (!self || !_elevation) co_return;
    qInfo().noquote() << QStringLiteral("[ELEVATION] ERROR: ") + QString::fromUtf8(error.what());
    SnackBarOptions options;
    options.text = QStringLiteral("Nepodařilo se načíst výškový profil");
    options.duration = std::chrono::milliseconds(kElevationSnackMs);
    SnackBarHost::of(this)->show(options);
    co_return;
  }
  if (!self || !profile || !isVisible()) co_return;
  BottomSheetOptions sheet;
  sheet.initialFraction = 0.45;
  sheet.maxFraction = 1.0;
  co_await showModalBottomSheet(this, new MeasureElevationSheet(*profile), sheet);
}

// --- building ---

void WorldExplorerScreen::refreshMapTools() {
  if (!_measureButton) return;
  _measureButton->setHighlighted(_measuring);
  _measureButton->setTip(_measuring ? QStringLiteral("Ukončit měření")
                                    : QStringLiteral("Měřit vzdálenost"));
  _measureOverlay->setState(int(_measurePoints.size()),
                            measure_elevation::measureTotalMetres(_measurePoints));
  _measureOverlay->setVisible(_measuring);
  placeMapTools(_buttonColumn->y());
}

void WorldExplorerScreen::placeMapTools(int top) {
  if (!_measureOverlay) return;
  const QRect area = _stack->rect();
  const int shadow = MapToolCard::kShadow;
  const int width = std::max(0, area.width() - 12 - 70) + 2 * shadow;
  for (QWidget* card : {static_cast<QWidget*>(_measureOverlay)}) {
    if (!card->isVisible()) continue;
    const int height =
        card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height();
    card->setGeometry(12 - shadow, top - shadow, width, height);
    card->raise();
  }
}
