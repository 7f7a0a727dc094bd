#pragma once
// The floating speed dial: the main floating button (56 square, rounded, the primary container
// colour) with a plus that turns by an eighth of a turn while open (animated over 200 ms), and
// above it, while open, a
// column of entries aligned to the trailing edge, 12 apart and 16 above the main button. An entry
// is a raised label with its title and, 12 to its right, a small round button in the entry's
// colour with a white icon; only the button reacts.
//
// The dial is as large as what it shows (its size hint): closed, the main button alone. Opening or
// closing changes that; the dial then keeps its bottom trailing corner where it was and asks its
// parent to place it again (updateGeometry), so the entries open upwards in full, the first time
// as every other. Titles are asked for again on every switch of language; colours come from the
// theme when painted.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

// A floating button of the dial, painted from the theme when painted (hover, pressed and focus
// looks included): an entry's is a 40 circle in its colour with a white icon; the main one (no
// colour given) a 56 rounded square in the primary container colour, its icon turned by `turn`.
class SpeedDialButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kEntrySize = 40;
  static constexpr int kMainSize = 56;
  // An entry's button in `color`; without a colour the main button.
  SpeedDialButton(QString icon, std::optional<QColor> color, QWidget* parent = nullptr);

  QSize sizeHint() const override { return size(); }
  std::optional<QColor> color() const { return _color; }
  void setTurn(double degrees);
  double turn() const { return _turn; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _icon;
  std::optional<QColor> _color;
  double _turn = 0;
};

class SpeedDial : public QWidget {
  Q_OBJECT
 public:
  // `mainTitle` names the main button, open or closed (its accessible name and tooltip).
  explicit SpeedDial(std::function<QString(bool open)> mainTitle, QWidget* parent = nullptr);

  // Adds an entry below the earlier ones (nearer the main button); `title` gives its label's text.
  // The button runs `action`. Returns the entry's button.
  QAbstractButton* addEntry(const QString& objectName, const QString& icon, const QColor& color,
                            std::function<QString()> title, std::function<void()> action);
  // A hidden entry takes no room while the dial is open.
  void setEntryShown(QAbstractButton* entry, bool shown);
  // The label beside an entry's button, null for anything else.
  QLabel* entryLabel(const QAbstractButton* entry) const;

  void setOpen(bool open);
  bool isOpen() const { return _open; }
  QAbstractButton* mainButton() const { return _main; }
  // The main button's turn in degrees: 0 closed, 45 open (between the two while it turns).
  double turn() const;

 signals:
  // The main button was pressed; the owner decides whether the dial opens.
  void mainClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Entry {
    QWidget* row;
    QLabel* label;
    SpeedDialButton* button;
    std::function<QString()> title;
  };
  void _retranslate();
  // Takes the size hint, keeping the bottom trailing corner at `corner` (in the parent).
  void _keepCorner(const QPoint& corner);

  std::function<QString(bool)> _mainTitle;
  QList<Entry> _entries;
  QWidget* _items = nullptr;
  QVBoxLayout* _itemsLayout = nullptr;
  SpeedDialButton* _main = nullptr;
  QPointer<QVariantAnimation> _turning;
  bool _open = false;
};
