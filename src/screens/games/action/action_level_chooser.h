#pragma once
// The screen a level game shows before a run: a scroll area holding the game's own heading, one
// checkable tile per level (its name over a line that says what the level asks), the current one
// highlighted, and the start button. The game builds its heading into column() and then hands
// its levels to addLevels(); the chooser reports the player's picks and the start.
//
// Object names are the game's: "<prefix><id>" for a level's tile and the start's own name, so
// the game's tests and plug-in find them as before.

#include <QList>
#include <QString>
#include <QWidget>

#include "models/arcade/arcade_records.h"
#include "utils/json.h"
#include "widgets/common/theme.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

class ActionLevelChooser : public QWidget {
  Q_OBJECT
 public:
  struct Level {
    QString id;
    QString name;
    QString line;
  };
  struct Start {
    QString objectName;
    QString text;
    bool playIcon = true;  // the play_arrow icon before the text
  };

  void setSelection(const QString& levelId);
  QString selection() const { return _selected; }
  QPushButton* levelButton(const QString& id) const;
  QPushButton* startButton() const { return _start; }

  // A bold heading in the game's own wording, kept in either language.
  static QLabel* heading(const QString& text, TextStyle style, Qt::Alignment alignment,
                         QWidget* parent);

 signals:
  void variantChosen(const QString& id);
  void startRequested();

 protected:
  explicit ActionLevelChooser(const QString& objectName, QWidget* parent = nullptr);
  // The scrolled column, its top stretch already in: the game adds its heading here.
  QWidget* content() const { return _content; }
  QVBoxLayout* column() const { return _column; }
  // The tiles, the start button and the bottom stretch, after what the game added.
  void addLevels(const QString& objectPrefix, const QList<Level>& levels, const Start& start);
  void changeEvent(QEvent* event) override;

 private:
  void _refresh();
  void _paintStartIcon();
  QWidget* _content = nullptr;
  QVBoxLayout* _column = nullptr;
  QList<QPushButton*> _levels;
  QStringList _ids;
  QPushButton* _start = nullptr;
  bool _playIcon = false;
  QString _selected;
};

// The white ruler and distance label on a dark translucent plate, laid over a driving scene so
// they read on sky and ground. Returns the label; the chip is its parent widget.
QLabel* addActionDistanceChip(const QString& chipName, const QString& labelName, QWidget* parent);
// A value a drive stored with its result, in digits (a fraction rounded) or as its text; empty
// without one.
QString actionMetadataText(const Json& metadata, const char* key);
// A drive's leaderboard row under the name: "<variant> • 🛣 <metres> m • <time>".
QString actionDriveLeaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                       const QString& variantLabel);
// The status line of a drive: "<variant>  |  🛣 <metres> m  |  <time>".
QString actionDriveStatusLine(const QString& variantLabel, int metres, qint64 elapsedSeconds);

// The dark rounded box over a scene that starts a run ("Klepni pro start"), in the game's own
// wording kept in either language; the game connects its press or its click.
QPushButton* addActionStartBox(const QString& text, const QString& objectName, QWidget* parent);
