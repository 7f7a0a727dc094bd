#include "screens/drawing/drawing_canvas.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/files/private_dirs.h"
#include "utils/outside_bounds.h"
#include "utils/unique_micros.h"

namespace drawing_canvas_detail {

constexpr double kDefaultWidth = 2048;
constexpr double kDefaultHeight = 1536;

// A side the server gives is taken when it is a positive number no larger than a picture can be
// exported; anything else (a negative, NaN, 1e12, a side of 60000 px that would ask for gigabytes
// for a blank canvas) is refused with a line in the log, and the default side is drawn on.
int dimension(const Json& canvas, const char* key, double fallback) {
  const auto it = canvas.find(key);
  const std::optional<double> value = _dimensionFrom(it == canvas.end() ? nullptr : &*it);
  if (!value) return static_cast<int>(std::lround(fallback));
  const double rounded = std::round(*value);
  if (!(rounded >= 1 && rounded <= outside_bounds::kPictureSide)) {
    qInfo().noquote() << QStringLiteral("[Drawing] canvas %1 %2 refused (1 to %3 px)")
                             .arg(QLatin1String(key))
                             .arg(*value)
                             .arg(outside_bounds::kPictureSide);
    return static_cast<int>(std::lround(fallback));
  }
  return static_cast<int>(rounded);
}

}  // namespace drawing_canvas_detail

using namespace drawing_canvas_detail;

std::optional<double> _dimensionFrom(const Json* value) {
  if (value && value->is_number() && value->get<double>() > 0) return value->get<double>();
  QString text;
  if (value && value->is_string())
    text = QString::fromStdString(value->get<std::string>());
  else if (value && !value->is_null())
    text = QString::fromStdString(value->dump());
  bool ok = false;
  const double parsed = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return std::nullopt;
  return parsed;
}

QSize _canvasSizeFor(const CreativeGame& game) {
  const auto it = game.settings.find("canvas");
  if (it == game.settings.end() || !it->is_object())
    return QSize(static_cast<int>(kDefaultWidth), static_cast<int>(kDefaultHeight));
  return QSize(dimension(*it, "width", kDefaultWidth), dimension(*it, "height", kDefaultHeight));
}

std::optional<QString> _buildStripBaseImage(const QString& path) {
  QImageReader reader(path);
  const QImage source = reader.read();
  if (source.isNull()) return std::nullopt;
  const int w = source.width();
  const int h = source.height();
  const double upper = 0.3 * h;
  if (upper < 20) return std::nullopt;
  const int band = static_cast<int>(std::lround(std::clamp(80.0, 20.0, upper)));
  QImage strip(w, h, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  const QRect rect(0, h - band, w, band);
  painter.drawImage(rect, source, rect);
  painter.end();
  const QString target = privateAccountScratchDir(QStringLiteral("creative_game_base_images")) +
                         QStringLiteral("/strip_base_") +
                         QString::number(uniqueMicrosSinceEpoch()) + QStringLiteral(".png");
  if (!strip.save(target, "PNG")) return std::nullopt;
  return target;
}
