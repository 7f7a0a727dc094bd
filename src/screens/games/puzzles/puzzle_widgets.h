#pragma once
// Pieces the logic puzzles share on their game views: the row of counters above or below a board
// (a bold value over a small grey caption, the captions in the current language) and the pictures
// of a picture game fetched through the shared picture cache.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

class PuzzleStatRow : public QWidget {
  Q_OBJECT
 public:
  // One counter per (Czech, English) caption; `name` prefixes the value labels' object names
  // ("<name>0", "<name>1", …) for tests.
  PuzzleStatRow(const QList<QPair<QString, QString>>& captions, const QString& name,
                int valueSize = 16, QWidget* parent = nullptr);
  // The value of counter `index`, in `colour` (none: the text colour of the scheme).
  void setValue(int index, const QString& value, std::optional<QColor> colour = std::nullopt);
  QString value(int index) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  QList<QPair<QString, QString>> _captions;
  QList<QLabel*> _values;
  QList<QLabel*> _captionLabels;
};

// Pictures by file name; views ask for what they draw and repaint when `arrived` says so. A file
// that cannot be loaded stays missing (its place shows empty).
class PuzzlePictures : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The picture of `file`, fetched on first ask; null until it has arrived.
  QImage image(const QString& file);

 signals:
  void arrived();

 private:
  QHash<QString, QImage> _images;
  QSet<QString> _asked;
};
