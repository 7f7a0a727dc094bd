#include "widgets/common/icons.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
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

QIcon makeMaterialIcon(QStringView name, const QColor& color, int size) {
  QIcon icon;
  QColor faded = color;
  faded.setAlphaF(0.38);
  for (const qreal dpr : {1.0, 2.0}) {
    icon.addPixmap(materialIconPixmap(name, size, color, dpr), QIcon::Normal);
    icon.addPixmap(materialIconPixmap(name, size, faded, dpr), QIcon::Disabled);
  }
  return icon;
}
