#pragma once
// The stand-in's QR orienteering games: games with their start and end, checkpoints, teams and the
// scans it accepted, all in memory. It judges every scan as a referee would, at the moment the
// scan was made: an unknown code, a disabled checkpoint, a game not yet started or already ended,
// a checkpoint the player (in a team game: the team) already found, a chain checkpoint out of turn
// and a scan farther from a placed checkpoint than its largest distance are refused, each with its
// reason; an accepted scan earns the checkpoint's points for the player.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace devserver {

using Json = nlohmann::ordered_json;

// A player as a scoreboard row names them.
struct DevQrPerson {
  QString name;
  QString surname;
  std::optional<QString> nickname;
};

struct DevQrGame {
  qint64 id = 0;
  QString name;
  QString description;
  QString mode = QStringLiteral("free");  // "free", "chain" or "team"
  std::optional<QDateTime> started;
  std::optional<QDateTime> ended;
  qint64 createdBy = 0;
  QDateTime created;
};

struct DevQrCheckpoint {
  qint64 id = 0;
  qint64 gameId = 0;
  QString code;
  qint64 order = 0;
  QString label;
  qint64 points = 0;
  QString hint;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<double> maxDistance;  // metres
  bool disabled = false;
  QString picture;  // a stand-in picture's file name (label_pictures.h); empty: none
};

struct DevQrTeam {
  qint64 id = 0;
  qint64 gameId = 0;
  QString name;
  QString color;
  QList<qint64> members;  // user ids
};

// A sticker of the pool shared by every game; taken by a checkpoint, it counts as used.
struct DevQrSticker {
  qint64 id = 0;
  QString code;
  qint64 batch = 0;
  bool used = false;
  QString picture;  // a stand-in picture's file name (label_pictures.h); empty: none
};

struct DevQrScan {
  qint64 checkpointId = 0;
  qint64 gameId = 0;
  qint64 userId = 0;
  std::optional<qint64> teamId;
  QDateTime at;  // UTC
  qint64 points = 0;
};

struct DevQrVerdict {
  bool accepted = false;
  QString reason;  // empty when accepted
  std::optional<DevQrCheckpoint> checkpoint;
  bool completed = false;  // this scan found the player's (or team's) last checkpoint
};

class QrStore {
 public:
  qint64 addGame(DevQrGame game);
  qint64 addCheckpoint(DevQrCheckpoint checkpoint);
  qint64 addTeam(DevQrTeam team);
  DevQrGame* game(qint64 id);
  QList<DevQrGame> games() const { return _games; }
  QList<DevQrCheckpoint> checkpoints(qint64 gameId) const;
  QList<DevQrTeam> teams(qint64 gameId) const;
  QList<DevQrScan> scans() const { return _scans; }
  std::optional<qint64> teamOf(qint64 gameId, qint64 userId) const;

  // The organisers' changes. Each answers false (or none) for an unknown id.
  bool removeGame(qint64 id);  // with its checkpoints and teams
  DevQrCheckpoint* checkpoint(qint64 id);
  bool removeCheckpoint(qint64 id);
  DevQrTeam* team(qint64 id);
  bool removeTeam(qint64 id);
  // Puts the person into the team, out of any other team of the same game.
  bool assign(qint64 teamId, qint64 personId);
  // `count` new stickers in `batch`, or in the batch after the highest so far; answers the batch.
  qint64 generateStickers(qint64 count, std::optional<qint64> batch);
  QList<DevQrSticker> stickers() const { return _stickers; }
  DevQrSticker* sticker(qint64 id);
  bool codeTaken(const QString& code) const;
  Json stickerJson(const DevQrSticker& sticker) const;
  Json teamJson(const DevQrTeam& team) const;

  // Judges a scan of `code` by the user made at `at`; `gameId`, when given, is the only game the
  // code may belong to (a batch of one game's scans). An accepted scan is kept.
  DevQrVerdict scan(qint64 userId, const QString& code, const QDateTime& at,
                    std::optional<double> lat, std::optional<double> lng,
                    std::optional<qint64> gameId = std::nullopt);

  // Where the pictures are served: the server's origin, asked when a row is written (the port is
  // known only once it listens). The rows name a picture by its full address there.
  void setMediaOrigin(std::function<QString()> origin) { _mediaOrigin = std::move(origin); }
  // "/api/v2/qr/media/<file>" on the origin; none for no picture.
  Json pictureJson(const QString& file) const;

  // The rows the client reads.
  Json gameJson(const DevQrGame& game) const;
  Json checkpointJson(const DevQrCheckpoint& checkpoint, bool withCode) const;
  Json progressJson(qint64 gameId, qint64 userId) const;
  // `nameOf` gives a player's name, surname and nickname for the individual rows, as the camp's
  // records hold them (not the sign-in name).
  Json scoreboardJson(qint64 gameId, const std::function<DevQrPerson(qint64)>& nameOf,
                      const QDateTime& now) const;

  // Three demo games made by `organiser`, running since an hour before `now`: a free one, a chain
  // and a team game whose two teams share `players`.
  // `otherCamper` (when not 0) has found the free game's first checkpoint: the scoreboard names
  // someone besides the viewer.
  void seedDemo(const QDateTime& now, qint64 organiser, const QList<qint64>& players,
                qint64 otherCamper = 0);

 private:
  // Who finds checkpoints together: the team in a team game, else the player.
  bool foundBy(const DevQrScan& scan, const DevQrGame& game, qint64 userId) const;
  bool found(qint64 checkpointId, const DevQrGame& game, qint64 userId) const;

  QList<DevQrGame> _games;
  QList<DevQrCheckpoint> _checkpoints;
  QList<DevQrTeam> _teams;
  QList<DevQrScan> _scans;
  QList<DevQrSticker> _stickers;
  std::function<QString()> _mediaOrigin;
  qint64 _lastId = 0;
};

}  // namespace devserver
