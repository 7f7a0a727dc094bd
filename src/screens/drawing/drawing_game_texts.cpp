/*
 * Turns one game record into the words and the single control the hub shows for it. The subtitle
 * and the tile action read the same turn, action type and status fields but rank them separately,
 * so a change to one ranking has to be weighed against the other. Nothing is kept between calls:
 * each answer follows from the arguments and, for the words, the current language.
 */
#include "screens/drawing/drawing_game_texts.h"

#include "l10n/app_localizations.h"

std::optional<QString> drawingPlayerName(const CreativeGame& game,
                                         const std::optional<qint64>& personId) {
  if (!personId) return std::nullopt;
  for (const CreativeGameParticipant& participant : game.participants) {
    // A matching participant with a blank name is passed over rather than ending the search, so a
    // later entry with the same id can still supply the name.
    if (participant.personId == personId && !participant.displayName.trimmed().isEmpty())
      return participant.displayName;
  }
  return std::nullopt;
}

std::optional<QString> _currentTurnPlayerName(const CreativeGame& game) {
  return drawingPlayerName(game, game.currentTurnPersonId);
}

QString _gameSubtitle(const CreativeGame& game) {
  const QString mode = _modeTitle(game.mode);
  const QString dash = QStringLiteral(" - ");
  if (game.isMyTurn && game.currentActionType) {
    switch (*game.currentActionType) {
      case CreativeTurnActionType::draw:
        return mode + dash + tr2("namaluj svůj tah", "draw your turn");
      case CreativeTurnActionType::guess:
        return mode + dash + tr2("Hádat", "Guess").toLower();
      case CreativeTurnActionType::vote:
        return mode + dash + tr2("Hlasovat", "Vote").toLower();
      case CreativeTurnActionType::caption:
      case CreativeTurnActionType::upload:
        // These two have no wording of their own. As isMyTurn is true, the next block is skipped
        // as well, and the result is the status followed by the mode.
        break;
    }
  }
  if (!game.isMyTurn) {
    if (const std::optional<QString> player = _currentTurnPlayerName(game)) {
      // The name is joined into both wordings beforehand, because it stands last in the Czech one
      // and first in the English one.
      return mode + dash +
             AppLocalizations::pair(QStringLiteral("na tahu je ") + *player,
                                    *player + QStringLiteral(" is on turn"));
    }
    if (game.status == QLatin1String("active"))
      return mode + dash + tr2("Čekáš na tah", "Waiting for your turn");
  }
  return game.status + dash + mode;
}

QString drawingGameTitle(const CreativeGame& game) {
  return game.title.isEmpty() ? _modeTitle(game.mode) : game.title;
}

// The order of the checks is the rule: an invitation wins over a turn, a turn that can be played
// over ending the game, and ending it over the chips. A caption turn in a game with canFinish
// therefore gives endGame, and yourTurnChip only without it.
DrawingTileAction _GameTileAction(const CreativeGame& game) {
  if (game.canJoin) return DrawingTileAction::accept;
  if (game.isMyTurn && game.currentActionType) {
    switch (*game.currentActionType) {
      case CreativeTurnActionType::draw:
        return DrawingTileAction::draw;
      case CreativeTurnActionType::guess:
        return DrawingTileAction::guess;
      case CreativeTurnActionType::vote:
        return DrawingTileAction::vote;
      case CreativeTurnActionType::caption:
      case CreativeTurnActionType::upload:
        break;
    }
  }
  if (game.canFinish) return DrawingTileAction::endGame;
  if (game.isMyTurn) return DrawingTileAction::yourTurnChip;
  if (game.status == QLatin1String("finished")) return DrawingTileAction::finishedChip;
  return DrawingTileAction::waitingChip;
}

bool isDrawingTileButton(DrawingTileAction action) {
  switch (action) {
    case DrawingTileAction::yourTurnChip:
    case DrawingTileAction::finishedChip:
    case DrawingTileAction::waitingChip:
      return false;
    // Only the chips are named, so a value added to the enumeration counts as a button until it is
    // listed above.
    default:
      return true;
  }
}

QString drawingTileActionLabel(DrawingTileAction action) {
  switch (action) {
    case DrawingTileAction::accept:
      return tr2("Přijmout", "Accept");
    case DrawingTileAction::draw:
      return tr2("Malovat", "Draw");
    case DrawingTileAction::guess:
      return tr2("Hádat", "Guess");
    case DrawingTileAction::vote:
      return tr2("Hlasovat", "Vote");
    case DrawingTileAction::endGame:
      return tr2("Ukončit hru", "End game");
    case DrawingTileAction::yourTurnChip:
      return tr2("Jsi na tahu", "Your turn");
    case DrawingTileAction::finishedChip:
      return tr2("Dokončeno", "Finished");
    case DrawingTileAction::waitingChip:
      return tr2("Čekáš na tah", "Waiting for your turn");
  }
  return {};
}

QString drawingTileActionIcon(DrawingTileAction action) {
  switch (action) {
    case DrawingTileAction::accept:
      return QStringLiteral("login");
    case DrawingTileAction::draw:
      return QStringLiteral("brush");
    case DrawingTileAction::guess:
      return QStringLiteral("question_mark");
    case DrawingTileAction::vote:
      return QStringLiteral("how_to_vote");
    case DrawingTileAction::endGame:
      return QStringLiteral("stop_circle_outlined");
    default:
      // Chips end up with a null string; the hub asks for an icon only when the action is a
      // button.
      return {};
  }
}
