#pragma once
// A page for a screen whose feature is not in this build yet: a back control, the screen's human
// title in the interface language (the name of the screen when none is known), a line that it is
// not in this version yet, and the arguments its route was given, so every location still leads
// somewhere sensible. The screen's name stays the page's object name, by which it is looked up.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  using Arguments = QList<QPair<QString, QString>>;
  // A text in the current interface language, asked again when the language changes.
  using Text = std::function<QString()>;

  PlaceholderScreen(const QString& screenName, Arguments arguments = {}, QWidget* parent = nullptr);
  // With a title and a note of its own instead of the named screen's.
  PlaceholderScreen(const QString& screenName, Text title, Text note, Arguments arguments = {},
                    QWidget* parent = nullptr);

  const QString& screenName() const { return _screenName; }
  const Arguments& arguments() const { return _arguments; }
  // The value of one argument, or a null text.
  QString argument(const QString& name) const;
  // The title shown now.
  QString title() const;

  // The human title of a screen the route tables name, in the current language; null for a name
  // it does not know.
  static QString knownTitle(const QString& screenName);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  QString _screenName;
  Arguments _arguments;
  Text _title;
  Text _note;
  QLabel* _titleLabel = nullptr;
  QLabel* _noteLabel = nullptr;
};
