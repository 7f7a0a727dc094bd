#pragma once
// A game's rules: the content (aim, the rules as bullets, the controls when the game has them)
// for the game page's rules area and for the help dialog, which scrolls when the rules are long.

#include <QWidget>

#include "models/arcade/game_help_data.h"

class GameHelpContent : public QWidget {
  Q_OBJECT
 public:
  explicit GameHelpContent(const GameHelpData& data, QWidget* parent = nullptr);
};

class GameHelpDialog {
 public:
  // Opens the dialog (a click beside it closes it) and returns at once.
  static void show(QWidget* context, const GameHelpData& data);
};
