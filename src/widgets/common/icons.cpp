#include "widgets/common/icons.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QtDebug>
#include <cmath>

namespace {

const QString kMaterialFontPath = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
// The package's list of every icon name with its codepoint ("wifi_off": e648,).
const QString kMaterialCodepointsPath =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

struct MaterialIconFont {
  QString family;                   // empty when the font could not be loaded
  QHash<QString, char32_t> glyphs;  // name -> codepoint, only codepoints the font really has
};

QHash<QString, char32_t> readCodepoints(const QString& path, const QRawFont& raw) {
  QHash<QString, char32_t> glyphs;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return glyphs;
  static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]+)"));
  const QString text = QString::fromUtf8(file.readAll());
  for (auto it = entry.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    bool ok = false;
    const uint codepoint = m.captured(2).toUInt(&ok, 16);
    if (ok && raw.supportsCharacter(char32_t(codepoint))) glyphs.insert(m.captured(1), codepoint);
  }
  return glyphs;
}

const MaterialIconFont& materialIconFont() {
  static const MaterialIconFont font = [] {
    MaterialIconFont out;
    const int id = QFontDatabase::addApplicationFont(kMaterialFontPath);
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    if (families.isEmpty()) {
      qWarning().noquote() << "Material icon font missing:" << kMaterialFontPath;
      return out;
    }
    out.family = families.first();
    const QRawFont raw(kMaterialFontPath, 24);
    out.glyphs = readCodepoints(kMaterialCodepointsPath, raw);
    return out;
  }();
  return font;
}

// The codepoint of `name`, 0 when the font has no such icon.
char32_t materialCodepoint(QStringView name) {
  const MaterialIconFont& font = materialIconFont();
  if (font.family.isEmpty()) return 0;
  QString key = name.toString();
  if (const auto it = font.glyphs.constFind(key); it != font.glyphs.constEnd()) return *it;
  for (const QLatin1String suffix :
       {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
    if (key.endsWith(suffix)) {
      key.chop(suffix.size());
      if (const auto it = font.glyphs.constFind(key); it != font.glyphs.constEnd()) return *it;
      break;
    }
  }
  static QSet<QString> warned;
  if (!warned.contains(name.toString())) {
    warned.insert(name.toString());
    qWarning().noquote() << "Material icon font has no icon named" << name;
  }
  return 0;
}

}  // namespace

bool hasMaterialIcon(QStringView name) { return materialCodepoint(name) != 0; }

void loadMaterialIconFont() { materialIconFont(); }

void paintMaterialIcon(QPainter& p, QStringView name, const QRectF& rect, const QColor& color) {
  const char32_t codepoint = materialCodepoint(name);
  if (codepoint == 0) return;
  QFont font(materialIconFont().family);
  font.setPixelSize(qMax(1, int(std::lround(rect.height()))));
  font.setStyleStrategy(QFont::NoFontMerging);
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(color);
  p.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
  p.restore();
}

QPixmap materialIconPixmap(QStringView name, int size, const QColor& color, qreal dpr) {
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintMaterialIcon(painter, name, QRectF(0, 0, size, size), color);
  return pixmap;
}

namespace {

// A button's icon drawn when it is first shown, at the size and device pixel ratio it is shown at
// (a screen builds dozens of icons and shows few of them at once; most are never drawn disabled).
// Never larger than the size it was made for, as a picture of that size would be; disabled, the
// colour is faded; selected, the style tints it as it tints any icon.
class MaterialIconEngine final : public QIconEngine {
 public:
  MaterialIconEngine(QString name, QColor color, int size)
      : _name(std::move(name)), _color(std::move(color)), _size(qMax(1, size)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const int side = qMin(rect.width(), rect.height());
    const QRectF square(rect.x() + (rect.width() - side) / 2.0,
                        rect.y() + (rect.height() - side) / 2.0, side, side);
    paintMaterialIcon(*painter, _name, square, colorFor(mode));
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = qMin(_size, qMin(size.width(), size.height()));
    return QSize(side, side);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` in device pixels.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const int limit = qMax(1, int(std::lround(_size * qMax(1.0, scale))));
    const int side = qMax(0, qMin(limit, qMin(size.width(), size.height())));
    if (side == 0) return {};
    const quint64 key = (quint64(side) << 8) | quint64(mode);
    if (const auto it = _drawn.constFind(key); it != _drawn.constEnd()) return *it;
    QPixmap drawn = materialIconPixmap(_name, side, colorFor(mode));
    if (mode == QIcon::Selected) {
      if (const QStyle* style = QApplication::style()) {
        QStyleOption option;
        option.palette = QApplication::palette();
        drawn = style->generatedIconPixmap(QIcon::Selected, drawn, &option);
      }
    }
    _drawn.insert(key, drawn);
    return drawn;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }

  QString key() const override { return QStringLiteral("orvik-material"); }
  QIconEngine* clone() const override { return new MaterialIconEngine(_name, _color, _size); }

 private:
  QColor colorFor(QIcon::Mode mode) const {
    if (mode != QIcon::Disabled) return _color;
    QColor faded = _color;
    faded.setAlphaF(0.38);
    return faded;
  }

  QString _name;
  QColor _color;
  int _size;
  QHash<quint64, QPixmap> _drawn;  // by side in device pixels and mode
};

}  // namespace

QIcon makeMaterialIcon(QStringView name, const QColor& color, int size) {
  return QIcon(new MaterialIconEngine(name.toString(), color, size));
}
