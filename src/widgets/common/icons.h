#pragma once
// Material icons by their name ("wifi_off", "event_note"), drawn from the system's Material icon
// font (MaterialIcons-Regular of the Material Design icon font package). Every view asks for its
// icons by name through these functions, so they scale to any size and take any colour.
//
// Names are the font's own, as its package lists them with their codepoints; a name with one of the
// style suffixes "_outlined", "_rounded" or "_sharp" falls back to the plain icon, the only style
// the font carries. A name the font does not know draws nothing (and says so once on the console);
// `hasMaterialIcon` lets a view pick another picture for it beforehand.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRectF>
#include <QStringView>

class QPainter;

// Draws the icon `name` centred in `rect` (square), `rect`'s height tall, in `color`.
void paintMaterialIcon(QPainter& painter, QStringView name, const QRectF& rect,
                       const QColor& color);
// The icon as a pixmap of `size` logical pixels at the device pixel ratio `dpr`; transparent where
// the icon is unknown.
QPixmap materialIconPixmap(QStringView name, int size, const QColor& color, qreal dpr = 1.0);
// The icon for buttons: `color` when enabled, a faded form when disabled. Drawn when shown, at the
// size shown, never larger than `size`.
QIcon makeMaterialIcon(QStringView name, const QColor& color, int size = 24);

// True when the font is installed and has a glyph for `name` (after the style-suffix fallback).
bool hasMaterialIcon(QStringView name);

// Loads the icon font and its list of names now; otherwise the first icon drawn does. Safe on any
// thread, once the application object exists: a start-up runs it beside the first screen's build,
// and a caller that needs the font meanwhile waits for it.
void loadMaterialIconFont();

// A label that shows the icon `name`, drawn when the label is first shown (a screen builds banners
// and cards that stay hidden; their icons cost nothing until then). As large as the icon.
class MaterialIconLabel : public QLabel {
 public:
  MaterialIconLabel(QString name, int size, QColor color, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString _name;
  int _size;
  QColor _color;
  bool _drawn = false;
};
