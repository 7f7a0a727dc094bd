#pragma once
// A small fact of an explorer map sheet: an icon of 14 in the on-surface colour, faded, and a short
// text in small type beside it, semi-bold when it is the one to notice (a cell's total steps).

#include <QWidget>

class QLabel;

class DetailChip : public QWidget {
  Q_OBJECT
 public:
  DetailChip(const QString& icon, const QString& text, bool emphasised = false,
             QWidget* parent = nullptr);

  QString text() const;
  QString icon() const { return _icon; }
  bool emphasised() const { return _emphasised; }

 private:
  void paintIcon();

  QString _icon;
  bool _emphasised;
  QLabel* _picture = nullptr;
  QLabel* _text = nullptr;
};
