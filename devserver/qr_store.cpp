/*
 * Holds QR games, checkpoints, teams, stickers and accepted scans in lists in memory and writes
 * them out as JSON rows. A scan passes through scan(), which finds the checkpoint by its code,
 * runs the checks in a fixed order and appends to the scan list on success; progress and
 * scoreboard rows are then worked out from that list. One id counter serves games, checkpoints,
 * teams and stickers. The lookups by id answer pointers into the lists, so such a pointer must not
 * be kept across an add or a removal of the same kind.
 */
#include "devserver/qr_store.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

#include "devserver/label_pictures.h"

namespace devserver {

namespace {

// Metres between two positions on a sphere of the earth's mean radius.
double distanceMetres(double lat1, double lng1, double lat2, double lng2) {
  constexpr double kRadius = 6371000.0;
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  const double dLat = (lat2 - lat1) * kDegree;
  const double dLng = (lng2 - lng1) * kDegree;
  // Haversine formula: one degree of latitude along a meridian gives sin²(0.5°), about 0.0000762,
  // which the last line turns into about 111,195 m. Equal positions give 0.
  const double a =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Converted to UTC before formatting, so the text ends in Z: 12:00 two hours ahead of UTC is
// written as 10:00:00.000Z.
Json dateJson(const std::optional<QDateTime>& value) {
  if (!value) return Json(nullptr);
  return Json(value->toUTC().toString(Qt::ISODateWithMs).toStdString());
}

Json textOrNull(const QString& text) {
  return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

}  // namespace

// Id 0 asks for a new id; a preset id is kept and lifts the counter to it. With the counter at 3,
// adding id 10 makes the next new id 11, so later ids don't collide with it.
qint64 QrStore::addGame(DevQrGame game) {
  if (game.id == 0) game.id = ++_lastId;
  _lastId = std::max(_lastId, game.id);
  if (!game.created.isValid()) game.created = QDateTime::currentDateTimeUtc();
  _games << game;
  return game.id;
}

// The game id is stored as given. A checkpoint whose game doesn't exist is kept, but scan()
// answers "unknown_code" for it.
qint64 QrStore::addCheckpoint(DevQrCheckpoint checkpoint) {
  if (checkpoint.id == 0) checkpoint.id = ++_lastId;
  _lastId = std::max(_lastId, checkpoint.id);
  _checkpoints << checkpoint;
  return checkpoint.id;
}

// Members are taken as they come, without the move out of other teams that assign() does; teamOf()
// then answers the team added first.
qint64 QrStore::addTeam(DevQrTeam team) {
  if (team.id == 0) team.id = ++_lastId;
  _lastId = std::max(_lastId, team.id);
  _teams << team;
  return team.id;
}

DevQrGame* QrStore::game(qint64 id) {
  for (DevQrGame& game : _games) {
    if (game.id == id) return &game;
  }
  return nullptr;
}

QList<DevQrCheckpoint> QrStore::checkpoints(qint64 gameId) const {
  QList<DevQrCheckpoint> result;
  for (const DevQrCheckpoint& c : _checkpoints) {
    if (c.gameId == gameId) result << c;
  }
  // Stable, so checkpoints with an equal order keep the order they were added in. Chain games and
  // progress rows both follow this sequence.
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  return result;
}

bool QrStore::removeGame(qint64 id) {
  const qsizetype before = _games.size();
  _games.removeIf([id](const DevQrGame& g) { return g.id == id; });
  // An unchanged size means the id was unknown. The game's scans stay in the list; the counter
  // never goes back, so they can't match a later game that takes its id from it.
  if (_games.size() == before) return false;
  _checkpoints.removeIf([id](const DevQrCheckpoint& c) { return c.gameId == id; });
  _teams.removeIf([id](const DevQrTeam& t) { return t.gameId == id; });
  return true;
}

DevQrCheckpoint* QrStore::checkpoint(qint64 id) {
  for (DevQrCheckpoint& c : _checkpoints) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The scans of the checkpoint stay: its points still count on the scoreboard, while its row
// disappears from progressJson().
bool QrStore::removeCheckpoint(qint64 id) {
  const qsizetype before = _checkpoints.size();
  _checkpoints.removeIf([id](const DevQrCheckpoint& c) { return c.id == id; });
  return _checkpoints.size() != before;
}

DevQrTeam* QrStore::team(qint64 id) {
  for (DevQrTeam& t : _teams) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Scans keep the removed team's id. Former members without another team are judged by their own
// scans from then on, as foundBy() falls back to the user.
bool QrStore::removeTeam(qint64 id) {
  const qsizetype before = _teams.size();
  _teams.removeIf([id](const DevQrTeam& t) { return t.id == id; });
  return _teams.size() != before;
}

bool QrStore::assign(qint64 teamId, qint64 personId) {
  DevQrTeam* target = team(teamId);
  if (!target) return false;
  // The target team is cleaned too, so assigning a person twice leaves one entry. The loop changes
  // member lists and not the team list, which keeps `target` valid.
  for (DevQrTeam& t : _teams) {
    if (t.gameId == target->gameId) t.members.removeAll(personId);
  }
  target->members << personId;
  return true;
}

qint64 QrStore::generateStickers(qint64 count, std::optional<qint64> batch) {
  // Starting from 0 makes the first batch number 1. With batches 1 and 4 present the next is 5. A
  // count of zero or less adds nothing, yet the batch number is still answered.
  qint64 highest = 0;
  for (const DevQrSticker& s : _stickers) highest = std::max(highest, s.batch);
  const qint64 into = batch.value_or(highest + 1);
  for (qint64 i = 0; i < count; ++i) {
    DevQrSticker sticker;
    sticker.id = ++_lastId;
    sticker.batch = into;
    // The id is padded to five digits: batch 1 and id 14 give "STK-1-00014". As ids from the
    // counter differ, so do the codes.
    sticker.code = QStringLiteral("STK-%1-%2").arg(into).arg(sticker.id, 5, 10, QChar(u'0'));
    _stickers << sticker;
  }
  return into;
}

DevQrSticker* QrStore::sticker(qint64 id) {
  for (DevQrSticker& s : _stickers) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Compares exactly, across all games and including disabled checkpoints. scan() trims the scanned
// text but not the stored code, so a code must be stored without outer spaces to be found.
bool QrStore::codeTaken(const QString& code) const {
  return std::any_of(_checkpoints.begin(), _checkpoints.end(),
                     [&code](const DevQrCheckpoint& c) { return c.code == code; });
}

Json QrStore::stickerJson(const DevQrSticker& s) const {
  return Json{{"nId", s.id},
              {"sCode", s.code.toStdString()},
              {"nBatch", s.batch},
              {"bUsed", s.used ? 1 : 0},
              {"sImageUrl", pictureJson(s.picture)}};
}

Json QrStore::teamJson(const DevQrTeam& t) const {
  return Json{{"nId", t.id},
              {"nGameId", t.gameId},
              {"sName", t.name.toStdString()},
              {"sColor", t.color.toStdString()}};
}

QList<DevQrTeam> QrStore::teams(qint64 gameId) const {
  QList<DevQrTeam> result;
  for (const DevQrTeam& t : _teams) {
    if (t.gameId == gameId) result << t;
  }
  return result;
}

std::optional<qint64> QrStore::teamOf(qint64 gameId, qint64 userId) const {
  for (const DevQrTeam& t : _teams) {
    if (t.gameId == gameId && t.members.contains(userId)) return t.id;
  }
  return std::nullopt;
}

// In a team game the team noted in the scan is compared with the user's team of today: a player
// who moves from one team to another leaves the old finds behind and gains those of the new team.
// A player without a team counts by their own scans.
bool QrStore::foundBy(const DevQrScan& scan, const DevQrGame& game, qint64 userId) const {
  if (scan.gameId != game.id) return false;
  if (game.mode == u"team") {
    const std::optional<qint64> team = teamOf(game.id, userId);
    if (team) return scan.teamId == team;
  }
  return scan.userId == userId;
}

bool QrStore::found(qint64 checkpointId, const DevQrGame& game, qint64 userId) const {
  for (const DevQrScan& scan : _scans) {
    if (scan.checkpointId == checkpointId && foundBy(scan, game, userId)) return true;
  }
  return false;
}

DevQrVerdict QrStore::scan(qint64 userId, const QString& code, const QDateTime& at,
                           std::optional<double> lat, std::optional<double> lng,
                           std::optional<qint64> gameId) {
  DevQrVerdict verdict;
  // Fills in the reason and answers a copy of the verdict, whose `accepted` is still false.
  const auto refuse = [&verdict](const char* reason) {
    verdict.reason = QString::fromLatin1(reason);
    return verdict;
  };
  const DevQrCheckpoint* checkpoint = nullptr;
  // The loop runs on after a match, so of several checkpoints sharing a code the one added last is
  // judged; `gameId` narrows the choice to one game.
  for (const DevQrCheckpoint& c : _checkpoints) {
    if (c.code == code.trimmed() && (!gameId || c.gameId == *gameId)) checkpoint = &c;
  }
  const DevQrGame* game = checkpoint ? this->game(checkpoint->gameId) : nullptr;
  if (!checkpoint || !game) return refuse("unknown_code");
  // Set before the remaining checks, so a refusal other than "unknown_code" still tells which
  // checkpoint was meant.
  verdict.checkpoint = *checkpoint;
  if (checkpoint->disabled) return refuse("checkpoint_disabled");
  // The start counts as in the game and the end as out of it: in a game from 10:00 to 11:00 a scan
  // at 10:00 passes and one at 11:00 is refused. No start means not active, no end means
  // open-ended.
  if (!game->started || *game->started > at) return refuse("game_not_active");
  if (game->ended && *game->ended <= at) return refuse("game_ended");
  // Comes before the chain check, so scanning a found chain checkpoint again reads as "duplicate"
  // and not as a wrong order.
  if (found(checkpoint->id, *game, userId)) return refuse("duplicate");
  const QList<DevQrCheckpoint> all = checkpoints(game->id);
  if (game->mode == u"chain") {
    // The first checkpoint neither disabled nor found must be the scanned one. With 1 found, 2
    // disabled, 3 and 4 open, a scan of 3 passes and a scan of 4 is refused.
    for (const DevQrCheckpoint& c : all) {
      if (c.disabled || found(c.id, *game, userId)) continue;
      if (c.id != checkpoint->id) return refuse("wrong_chain_order");
      break;
    }
  }
  // Distance is judged when the checkpoint has a position and a limit and the scan brings a
  // position. With a limit of 50 m, exactly 50 m passes.
  if (checkpoint->lat && checkpoint->lng && checkpoint->maxDistance && lat && lng &&
      distanceMetres(*checkpoint->lat, *checkpoint->lng, *lat, *lng) > *checkpoint->maxDistance) {
    return refuse("out_of_range");
  }
  // Team and points are copied as they are now, so later edits of the checkpoint or the teams
  // don't change what was earned.
  _scans << DevQrScan{checkpoint->id,           game->id,   userId,
                      teamOf(game->id, userId), at.toUTC(), checkpoint->points};
  verdict.accepted = true;
  // Must follow the append, because found() has to see this scan; otherwise the last checkpoint
  // would still look open. Disabled ones count as done.
  verdict.completed = std::all_of(all.begin(), all.end(), [&](const DevQrCheckpoint& c) {
    return c.disabled || found(c.id, *game, userId);
  });
  return verdict;
}

Json QrStore::pictureJson(const QString& file) const {
  // Calling an empty std::function throws, so without an origin the row gets null just as it does
  // without a picture.
  if (file.isEmpty() || !_mediaOrigin) return nullptr;
  return (_mediaOrigin() + QStringLiteral("/api/v2/qr/media/") + file).toStdString();
}

Json QrStore::gameJson(const DevQrGame& game) const {
  return Json{{"nId", game.id},
              {"sName", game.name.toStdString()},
              {"sDescription", textOrNull(game.description)},
              {"sMode", game.mode.toStdString()},
              {"dtStarted", dateJson(game.started)},
              {"dtEnded", dateJson(game.ended)},
              {"dtScheduledEnd", nullptr},
              {"nCheckpoints", checkpoints(game.id).size()},
              {"nCreatedBy", game.createdBy},
              {"sCreatorName", nullptr},
              {"sCreatorSurname", nullptr},
              {"dtCreated", dateJson(game.created)}};
}

// Without the code the key stays, holding an empty string. Coordinates are tested for presence and
// not for value, so 0.0 is written as a number.
Json QrStore::checkpointJson(const DevQrCheckpoint& c, bool withCode) const {
  return Json{{"nId", c.id},
              {"nGameId", c.gameId},
              {"sCode", withCode ? c.code.toStdString() : std::string()},
              {"nOrder", c.order},
              {"sLabel", textOrNull(c.label)},
              {"nPoints", c.points},
              {"sHint", textOrNull(c.hint)},
              {"fLat", c.lat ? Json(*c.lat) : Json(nullptr)},
              {"fLng", c.lng ? Json(*c.lng) : Json(nullptr)},
              {"fMaxDistance", c.maxDistance ? Json(*c.maxDistance) : Json(nullptr)},
              {"sImageUrl", pictureJson(c.picture)},
              {"bDisabled", c.disabled ? 1 : 0}};
}

Json QrStore::progressJson(qint64 gameId, qint64 userId) const {
  Json rows = Json::array();
  // game() exists only as a non-const method; the cast lets this const method use it, and the
  // result is just read.
  const DevQrGame* game = const_cast<QrStore*>(this)->game(gameId);
  if (!game) return rows;
  for (const DevQrCheckpoint& c : checkpoints(gameId)) {
    const DevQrScan* hit = nullptr;
    for (const DevQrScan& scan : _scans) {
      // Without a break the latest accepted match wins. A player who scanned the same checkpoint
      // for two teams and now has none matches twice.
      if (scan.checkpointId == c.id && foundBy(scan, *game, userId)) hit = &scan;
    }
    rows.push_back(Json{{"nId", c.id},
                        {"bScanned", hit != nullptr},
                        {"dtScannedAt", hit ? dateJson(hit->at) : Json(nullptr)},
                        {"nScanPoints", hit ? Json(hit->points) : Json(nullptr)}});
  }
  return rows;
}

Json QrStore::scoreboardJson(qint64 gameId, const std::function<DevQrPerson(qint64)>& nameOf,
                             const QDateTime& now) const {
  const DevQrGame* game = const_cast<QrStore*>(this)->game(gameId);
  Json rows = Json::array();
  if (!game) return Json{{"mode", "free"}, {"isLive", false}, {"scoreboard", rows}};
  // The same bounds as in scan(): start included, end excluded.
  const bool live = game->started && *game->started <= now && !(game->ended && *game->ended <= now);
  if (game->mode == u"team") {
    for (const DevQrTeam& team : teams(gameId)) {
      qint64 points = 0;
      QSet<qint64> found;
      for (const DevQrScan& scan : _scans) {
        // Goes by the team stored in the scan, so points stay with the team that earned them. A
        // team without scans still gets a row with zeros.
        if (scan.gameId != gameId || scan.teamId != team.id) continue;
        points += scan.points;
        found.insert(scan.checkpointId);
      }
      rows.push_back(Json{{"nTeamId", team.id},
                          {"sName", team.name.toStdString()},
                          {"sColor", team.color.toStdString()},
                          {"nMembers", team.members.size()},
                          {"nTotalPoints", points},
                          {"nScans", found.size()}});
    }
  } else {
    // QHash has no fixed order, so this list remembers who scanned first. The stable sort keeps
    // that order on ties: A 20, B 30, C 20 become B, A, C.
    QList<qint64> players;
    QHash<qint64, std::pair<qint64, qint64>> totals;  // points, scans
    for (const DevQrScan& scan : _scans) {
      if (scan.gameId != gameId) continue;
      // Has to run before the lines below, whose operator[] creates the player's entry.
      if (!totals.contains(scan.userId)) players << scan.userId;
      totals[scan.userId].first += scan.points;
      totals[scan.userId].second += 1;
    }
    std::stable_sort(players.begin(), players.end(),
                     [&totals](qint64 a, qint64 b) { return totals[a].first > totals[b].first; });
    for (const qint64 player : players) {
      const DevQrPerson person = nameOf ? nameOf(player) : DevQrPerson{};
      rows.push_back(Json{
          {"nPersonId", player},
          {"sName", person.name.toStdString()},
          {"sSurname", person.surname.toStdString()},
          {"sNickname", person.nickname ? Json(person.nickname->toStdString()) : Json(nullptr)},
          {"sGroupName", nullptr},
          {"nTotalPoints", totals[player].first},
          {"nScans", totals[player].second}});
    }
  }
  return Json{{"mode", game->mode.toStdString()}, {"isLive", live}, {"scoreboard", rows}};
}

void QrStore::seedDemo(const QDateTime& now, qint64 organiser, const QList<qint64>& players,
                       qint64 otherCamper) {
  const QDateTime started = now.addSecs(-3600).toUTC();
  const auto gameOf = [&](const char* name, const char* mode, const char* description) {
    DevQrGame game;
    game.name = QString::fromUtf8(name);
    game.mode = QString::fromLatin1(mode);
    game.description = QString::fromUtf8(description);
    game.started = started;
    game.createdBy = organiser;
    game.created = started.addSecs(-86400);
    return addGame(game);
  };
  const auto checkpointOf = [&](qint64 game, const char* code, qint64 order, const char* label,
                                qint64 points, const char* picture = "") {
    DevQrCheckpoint c;
    c.gameId = game;
    c.code = QString::fromLatin1(code);
    c.order = order;
    c.label = QString::fromUtf8(label);
    c.points = points;
    c.picture = QString::fromLatin1(picture);
    addCheckpoint(c);
  };
  // The forest's first two checkpoints have pictures, the third has none: the pages show both.
  const qint64 free = gameOf("Lesní stezka", "free", "Najdi všechna stanoviště v lese.");
  checkpointOf(free, "LES-1", 1, "Studánka", 10, "nature_reka.png");
  checkpointOf(free, "LES-2", 2, "Velký dub", 10, "nature_dub.png");
  checkpointOf(free, "LES-3", 3, "Posed", 20);
  // Goes through scan() like a real one, so the checkpoint must already exist; ten minutes after
  // the start lies within the running game.
  if (otherCamper != 0) scan(otherCamper, QStringLiteral("LES-1"), started.addSecs(600), {}, {});
  const qint64 chain = gameOf("Poklad u řeky", "chain", "Stanoviště jdou po sobě.");
  checkpointOf(chain, "REKA-1", 1, "Lávka", 10);
  checkpointOf(chain, "REKA-2", 2, "Mlýn", 15);
  checkpointOf(chain, "REKA-3", 3, "Poklad", 25);
  const qint64 team = gameOf("Týmová výprava", "team", "Hledejte společně.");
  checkpointOf(team, "TYM-1", 1, "Brána", 10);
  checkpointOf(team, "TYM-2", 2, "Ohniště", 10);
  DevQrTeam foxes{0, team, QStringLiteral("Lišky"), QStringLiteral("#e65100"), {}};
  DevQrTeam owls{0, team, QStringLiteral("Sovy"), QStringLiteral("#1565c0"), {}};
  // Players alternate: the first, third and so on join the foxes, the others the owls. This comes
  // before addTeam(), which stores a copy.
  for (qsizetype i = 0; i < players.size(); ++i) (i % 2 == 0 ? foxes : owls).members << players[i];
  addTeam(foxes);
  addTeam(owls);
  generateStickers(8, 1);
  // Every other sticker of the first batch with a picture of its own.
  for (qsizetype i = 0; i < _stickers.size(); i += 2) {
    // i / 2 counts the pictured stickers 0, 1, 2, 3, and the remainder starts the pictures over
    // when there are fewer of them.
    _stickers[i].picture = standInSignPictures().value(int(i / 2) % standInSignPictures().size());
  }
}

}  // namespace devserver
