/*
 * Turns a session's codes and board state into short Czech texts, and picks and orders the
 * sessions of a list. The result text starts from the result label and adds the winner's name,
 * found by person id among the participants. The variant label parses the board state just for
 * piskvorky and prsi: it starts from default numbers, and readNumbers overwrites those it can
 * read.
 */
#include "models/multiplayer/multiplayer_game_labels.h"

#include <QHash>
#include <algorithm>

#include "models/record_fields.h"

QString multiplayerResultLabel(const std::optional<QString>& result) {
  static const QHash<QString, QString> labels = {
      {QStringLiteral("white_wins"), QStringLiteral("Vyhráli bílí")},
      {QStringLiteral("black_wins"), QStringLiteral("Vyhráli černí")},
      {QStringLiteral("player1_wins"), QStringLiteral("Vyhrál hráč 1")},
      {QStringLiteral("player2_wins"), QStringLiteral("Vyhrál hráč 2")},
      {QStringLiteral("wolves_win"), QStringLiteral("Vyhráli vlci")},
      {QStringLiteral("sheep_win"), QStringLiteral("Vyhrály ovce")},
      {QStringLiteral("red_wins"), QStringLiteral("Vyhrál červený")},
      {QStringLiteral("yellow_wins"), QStringLiteral("Vyhrál žlutý")},
      {QStringLiteral("green_wins"), QStringLiteral("Vyhrál zelený")},
      {QStringLiteral("blue_wins"), QStringLiteral("Vyhrál modrý")},
      {QStringLiteral("draw"), QStringLiteral("Remíza")},
      {QStringLiteral("abandoned"), QStringLiteral("Hra opuštěna")},
  };
  if (result) {
    const auto it = labels.constFind(*result);
    if (it != labels.constEnd()) return *it;
  }
  return QStringLiteral("Hra skončila");
}

QString multiplayerResultText(const GameSession& session) {
  const QString label = multiplayerResultLabel(session.sResult);
  // Needed before the loop: two empty optionals compare equal, so without it a participant with no
  // person id would be named as the winner of a game that has none.
  if (!session.nWinnerId) return label;
  for (const GameParticipant& p : session.participants) {
    if (p.nPersonId == session.nWinnerId)
      return label + QStringLiteral(" (%1)").arg(p.resolvedName());
  }
  return label;
}

namespace mp_labels_detail {

// Reads the keys in order into `values` (which hold the defaults); the first key that is not a
// number, or a board state that is not a JSON object, ends the reading.
void readNumbers(const std::optional<QString>& boardState, std::initializer_list<const char*> keys,
                 QList<qint64>& values) {
  if (!boardState) return;
  const std::optional<Json> state = json::parse(boardState->toUtf8());
  if (!state || !state->is_object()) return;
  // The index ties each key to its default, so `values` must hold at least as many entries as
  // there are keys.
  qsizetype i = 0;
  for (const char* key : keys) {
    const auto it = state->find(key);
    // A missing key keeps its default and still moves the index on: {"win_count": 4} gives 15 and
    // 4. A null is present but not a number, so {"size": null, "win_count": 4} stops at once and
    // leaves 15 and 5.
    if (it != state->end()) {
      if (!it->is_number()) return;
      const std::optional<qint64> value = record_json::truncateNumber(*it);
      if (!value) return;
      values[i] = *value;
    }
    ++i;
  }
}

}  // namespace mp_labels_detail
using namespace mp_labels_detail;

std::optional<QString> multiplayerGameVariantLabel(const QString& gameType,
                                                   const std::optional<QString>& boardState) {
  if (gameType == QStringLiteral("piskvorky")) {
    // The defaults stand in the order of the keys passed below.
    QList<qint64> values{15, 5};
    readNumbers(boardState, {"size", "win_count"}, values);
    // One arg() call fills both %1 markers, so the defaults read "15×15, výhra za 5".
    return QStringLiteral("%1×%1, výhra za %2").arg(values[0]).arg(values[1]);
  }
  if (gameType == QStringLiteral("dama")) return QStringLiteral("10×10");
  if (gameType == QStringLiteral("dama_czech")) return QStringLiteral("8×8");
  if (gameType == QStringLiteral("prsi")) {
    QList<qint64> values{32};
    readNumbers(boardState, {"deckSize"}, values);
    return QStringLiteral("%1 karet").arg(values[0]);
  }
  return std::nullopt;
}

QList<GameSession> filterMultiplayerSessions(const QList<GameSession>& sessions,
                                             const std::optional<QString>& gameType,
                                             const std::optional<QString>& status) {
  QList<GameSession> out;
  for (const GameSession& s : sessions) {
    if (status && s.sStatus != *status) continue;
    if (gameType && s.sGameType != *gameType) continue;
    out << s;
  }
  // The sort must be stable to keep the given order within both groups: A, B*, C, D* (* for the
  // user's turn) becomes B*, D*, A, C. The comparison must give false for two equal flags, as
  // std::stable_sort requires a strict ordering.
  std::stable_sort(out.begin(), out.end(), [](const GameSession& a, const GameSession& b) {
    return a.bIsMyTurn && !b.bIsMyTurn;
  });
  return out;
}
