#include "widgets/multiplayer/multiplayer_right_panel.h"

#include <QVBoxLayout>

#include "providers/game_provider.h"

MultiplayerRightPanel::MultiplayerRightPanel(GameProvider* games, QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("multiplayerRightPanel"));
  auto* layout = new QVBoxLayout(this);
  _heading = new QLabel(this);
  _heading->setObjectName(QStringLiteral("multiplayerHeading"));
  layout->addWidget(_heading);
  layout->addStretch(1);
  if (games) connect(games, &ChangeNotifier::changed, this, [this] { _refresh(); });
  _refresh();
}

void MultiplayerRightPanel::_refresh() {
  _count = _games ? static_cast<int>(_games->sessions().size()) : 0;
  _heading->setText(QStringLiteral("Moje hry (%1)").arg(_count));
}
