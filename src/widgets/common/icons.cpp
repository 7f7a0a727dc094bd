#include "widgets/common/icons.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QtDebug>
#include <cmath>
#include <cstring>
#include <utility>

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

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The list's entries, `"name": hex`, wherever they stand in the file; a codepoint the font lacks is
// left out. Scanned by hand: a pattern over the whole text took a few milliseconds of the start.
QHash<QString, char32_t> readCodepoints(const QString& path, const QRawFont& raw) {
  QHash<QString, char32_t> glyphs;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return glyphs;
  const QByteArray text = file.readAll();
  const char* const end = text.constData() + text.size();
  const char* p = text.constData();
  glyphs.reserve(2400);
  while (p < end) {
    const auto* open = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
    if (!open) break;
    p = open + 1;
    const char* nameEnd = p;
    while (nameEnd < end && isNameCharacter(*nameEnd)) ++nameEnd;
    if (nameEnd == p || nameEnd == end || *nameEnd != '"') continue;
    const char* q = nameEnd + 1;
    while (q < end && isSpace(*q)) ++q;
    if (q == end || *q != ':') continue;
    ++q;
    while (q < end && isSpace(*q)) ++q;
    uint codepoint = 0;
    const char* digits = q;
    // More than eight digits cannot be a codepoint; such an entry is skipped.
    while (q < end && hexValue(*q) >= 0 && q - digits <= 8)
      codepoint = codepoint * 16 + uint(hexValue(*q++));
    if (q == digits || q - digits > 8) continue;
    p = q;
    if (raw.supportsCharacter(char32_t(codepoint))) {
      glyphs.insert(QString::fromLatin1(open + 1, nameEnd - open - 1), codepoint);
    }
  }
  return glyphs;
}

// The names with their codepoints, read once; a second caller waits for the first.
const QHash<QString, char32_t>& materialIconNames() {
  static const QHash<QString, char32_t> names = [] {
    const QRawFont raw(kMaterialFontPath, 24);
    if (!raw.isValid()) return QHash<QString, char32_t>();
    return readCodepoints(kMaterialCodepointsPath, raw);
  }();
  return names;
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
    out.glyphs = materialIconNames();
    return out;
  }();
  return font;
}

// The codepoint of `name`, 0 when the font has no such icon. The font has one style: a rounded or
// sharp name is its plain icon; an outlined one is the font's own outline of it where it has one
// ("…_outline"), else the plain icon, which `outline` then asks to be drawn as its outline.
char32_t materialCodepoint(QStringView name, bool* outline = nullptr) {
  if (outline) *outline = false;
  const MaterialIconFont& font = materialIconFont();
  if (font.family.isEmpty()) return 0;
  QString key = name.toString();
  if (const auto it = font.glyphs.constFind(key); it != font.glyphs.constEnd()) return *it;
  for (const QLatin1String suffix :
       {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
    if (key.endsWith(suffix)) {
      key.chop(suffix.size());
      const bool outlined = suffix == QLatin1String("_outlined");
      if (outlined) {
        const auto own = font.glyphs.constFind(key + QStringLiteral("_outline"));
        if (own != font.glyphs.constEnd()) return *own;
      }
      if (const auto it = font.glyphs.constFind(key); it != font.glyphs.constEnd()) {
        if (outline) *outline = outlined;
        return *it;
      }
      break;
    }
  }
  // Stickers are also painted on the image editor's worker.
  static QMutex warnedLock;
  static QSet<QString> warned;
  const QMutexLocker lock(&warnedLock);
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
  bool outline = false;
  const char32_t codepoint = materialCodepoint(name, &outline);
  if (codepoint == 0) return;
  QFont font(materialIconFont().family);
  font.setPixelSize(qMax(1, int(std::lround(rect.height()))));
  font.setStyleStrategy(QFont::NoFontMerging);
  const QString glyph = QString::fromUcs4(&codepoint, 1);
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(color);
  if (!outline) {
    p.drawText(rect, Qt::AlignCenter, glyph);
    p.restore();
    return;
  }
  // The plain icon's silhouette, drawn as a line inside its edge: the outline the font lacks.
  const QFontMetricsF metrics(font);
  const QRectF box = p.boundingRect(rect, Qt::AlignCenter, glyph);
  QPainterPath path;
  path.addText(box.left(), box.top() + metrics.ascent(), font, glyph);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(path, Qt::IntersectClip);
  p.strokePath(path, QPen(color, std::max(2.0, rect.height() / 6.0)));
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

MaterialIconLabel::MaterialIconLabel(QString name, int size, QColor color, QWidget* parent)
    : QLabel(parent), _name(std::move(name)), _size(qMax(1, size)), _color(std::move(color)) {
  setFixedSize(_size, _size);
}

void MaterialIconLabel::showEvent(QShowEvent* event) {
  if (!std::exchange(_drawn, true)) {
    setPixmap(materialIconPixmap(_name, _size, _color, devicePixelRatioF()));
  }
  QLabel::showEvent(event);
}
