#pragma once
// A page for a screen whose feature is not in this build yet: it names the screen and the arguments
// its route was given, so every location still leads somewhere sensible.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  using Arguments = QList<QPair<QString, QString>>;

  PlaceholderScreen(const QString& screenName, Arguments arguments = {}, QWidget* parent = nullptr);

  const QString& screenName() const { return _screenName; }
  const Arguments& arguments() const { return _arguments; }
  // The value of one argument, or a null text.
  QString argument(const QString& name) const;

 private:
  QString _screenName;
  Arguments _arguments;
};
