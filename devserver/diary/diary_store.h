#pragma once
// The stand-in server's camp data: groups, campers, diary events with their persons, comments and
// reactions, gallery attachments with their files, chunked video uploads in progress, and the
// figures computed from them (points summary, karma). All in memory.
//
// The store keeps plain values; the wire forms of the answers are built by the *Json methods, so
// every route answers the same shape for the same record. Times are kept as UTC instants and sent
// the way the server writes them: local "yyyy-MM-dd HH:mm:ss.zzz000" texts in a date-time object.
// A camper's password is kept only as a salted hash and never sent.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace devserver {

using Json = nlohmann::ordered_json;

struct DevGroup {
  qint64 id = 0;
  QString name;
  QString eventPrefix;
};

struct DevCamper {
  qint64 id = 0;
  qint64 groupId = 0;
  QString name;
  QString surname;
  QString nickname;
  std::optional<QString> email;
  std::optional<QString> tel;
  std::optional<qint64> notify;
  int disabled = 0;
  std::optional<QString> profileImage;  // media path
  QString passwordHash;                 // empty: none set
};

struct DevEventPerson {
  qint64 personId = 0;
  bool primary = false;
  std::optional<double> points;  // this person's own points, when they differ from the event's
};

struct DevCommentAudio {
  QString url;
  QString mimeType;
  qint64 durationMs = 0;
  qint64 sizeBytes = 0;
  QString originalName;
};

struct DevComment {
  qint64 id = 0;
  qint64 personId = 0;
  QString name;  // the commenter's display name
  QString type;  // "text", "audio" or "sound"
  QString note;
  QDateTime insertedUtc;
  std::optional<DevCommentAudio> audio;
  QString soundId;
  QString clientId;  // a voice upload's client id: a repeated upload answers the stored comment
};

// The reaction types the client shows ("like", "love", "haha", "wow", "sad", "angry", "fire",
// "poop"); a reaction of any other type is refused.
bool isReactionType(const QString& type);

struct DevEvent {
  qint64 id = 0;
  QString note;
  double points = 0;
  QDateTime timeUtc;
  qint64 originatorId = 0;  // 0: created by the system
  QString originatorName;
  QList<DevEventPerson> persons;  // the first marked primary is the event's primary person
  QList<DevComment> comments;
  QList<qint64> attachmentIds;
  QHash<qint64, QString> reactions;  // user id -> reaction type
  QDateTime modifiedUtc;
};

struct DevAttachment {
  qint64 id = 0;
  QString name;
  QString description;
  QString file;  // stored file name, also the last segment of its media path
  QString personName;
  QString mediaType;  // "image", "video" or "audio"
  QString mimeType;
  std::optional<qint64> duration;
  QList<qint64> eventIds;
  QDateTime insertedUtc;
  // From this time on the small and mini previews exist (the server makes them after an upload);
  // none: never.
  std::optional<QDateTime> previewReadyUtc;
};

struct DevVideoUpload {
  QString id;
  qint64 userId = 0;
  QString originalName;
  QString mimeType;
  qint64 totalSize = 0;
  int totalChunks = 0;
  QMap<int, QByteArray> chunks;
  qint64 receivedBytes = 0;
};

// A file the server serves under "/media/…".
struct DevMedia {
  QByteArray bytes;
  QByteArray contentType;
};

class DiaryStore {
 public:
  // The largest video the stand-in accepts; it holds uploads in memory.
  static constexpr qint64 kMaxVideoBytes = 256LL * 1024 * 1024;
  // How long after an upload its previews appear.
  static constexpr qint64 kPreviewDelayMs = 6000;

  // Seeds from the members "groups", "campers" and "events" of the demo data (each optional).
  // Answers false with `error` set, changing nothing, when one is not of the documented form.
  bool loadDemoData(const Json& root, QString* error);

  // ---- Groups and campers ----
  void putGroup(DevGroup group);
  const DevGroup* group(qint64 id) const;
  QList<DevGroup> groups() const;  // by id

  // Adds or replaces (by id); an id of 0 takes the next free one. Answers the stored camper.
  const DevCamper& putCamper(DevCamper camper);
  const DevCamper* camper(qint64 id) const;
  DevCamper* camper(qint64 id);
  QList<DevCamper> campers() const;  // by id
  // "Name Surname" of a camper, or none.
  std::optional<QString> personName(qint64 id) const;

  // ---- Events ----
  // Adds or replaces (by id); an id of 0 takes the next free one. The modification time is now.
  const DevEvent& putEvent(DevEvent event);
  const DevEvent* event(qint64 id) const;
  DevEvent* event(qint64 id);
  // Marks an event changed now (a comment, a reaction, an attachment), for incremental pulls.
  void touchEvent(qint64 id);
  bool deleteEvent(qint64 id);
  // Events of that year (any year: none), newest first; only those changed after `modifiedSince`
  // when given.
  QList<const DevEvent*> events(std::optional<int> year,
                                std::optional<QDateTime> modifiedSince = std::nullopt) const;
  // Ids of events deleted after `since` (all deletions without it).
  QList<qint64> deletedEventIds(std::optional<QDateTime> since) const;
  qint64 nextCommentId() { return ++_lastCommentId; }

  // ---- Attachments and media ----
  const DevAttachment& addAttachment(DevAttachment attachment, DevMedia media);
  const DevAttachment* attachment(qint64 id) const;
  DevAttachment* attachment(qint64 id);
  QList<const DevAttachment*> attachments() const;  // newest first
  void putMedia(const QString& path, DevMedia media) { _media.insert(path, std::move(media)); }
  const DevMedia* media(const QString& path) const;
  // The library entry of a sound id as the sound routes hold it ({"url", "emoji", "nameCs",
  // "durationMs", ...}), or none; a sound comment's wire form is completed from it.
  using SoundLookup = std::function<std::optional<Json>(const QString& soundId)>;
  void setSoundLookup(SoundLookup lookup) { _soundLookup = std::move(lookup); }

  QString openVideoUpload(DevVideoUpload upload);
  DevVideoUpload* videoUpload(const QString& id);
  void closeVideoUpload(const QString& id) { _videoUploads.remove(id); }

  // ---- Wire forms ----
  Json groupJson(const DevGroup& group) const;
  Json camperJson(const DevCamper& camper) const;
  Json eventJson(const DevEvent& event) const;
  Json commentJson(const DevComment& comment) const;
  Json attachmentJson(const DevAttachment& attachment) const;  // the gallery form
  Json reactionsJson(const DevEvent& event, qint64 userId) const;
  // The points summary of a year (all years: none): {"persons": [...], "summary": {...}}.
  Json summaryJson(std::optional<int> year) const;

  // ---- Karma, computed from the events of a year ----
  struct KarmaFigures {
    double received = 0;     // points received
    double rewards = 0;      // positive points handed out as an originator
    double punishments = 0;  // negative points handed out, as a positive amount
    double karma() const;
  };
  KarmaFigures karmaOf(qint64 personId, std::optional<int> year) const;
  static Json karmaStatusJson(double karma);
  Json karmaLeaderboardJson(std::optional<int> year) const;
  Json karmaDashboardJson(std::optional<int> year) const;
  Json karmaPersonJson(qint64 personId, std::optional<int> year) const;
  Json karmaHistoryJson(qint64 personId, std::optional<int> year) const;
  Json karmaGivenJson(qint64 personId, std::optional<int> year) const;

  // A time as the server writes it: {"date", "timezone_type", "timezone"} in local time.
  static Json timestampJson(const QDateTime& utc);
  // The id of the local time zone, as a local QDateTime names it.
  static std::string localZoneId();
  // Points as the server's decimal column gives them: a text with two decimals.
  static std::string pointsText(double points);

  // Whether the small and mini previews of an attachment exist yet.
  static bool previewReady(const DevAttachment& item);

 private:
  bool loadDemoDataChecked(const Json& root, QString* error);
  double pointsOf(const DevEvent& event, qint64 personId) const;
  // Every event newest first, sorted once per change: a pull asks for the same list page after
  // page, and sorting it anew for each page made the stand-in the slowest part of a sync.
  const QList<const DevEvent*>& newestFirst() const;

  // Kept until the events change; a copy of the store starts without it, since it points into the
  // events of the store it was made from.
  struct SortedEvents {
    QList<const DevEvent*> events;
    bool valid = false;
    SortedEvents() = default;
    SortedEvents(const SortedEvents&) {}
    SortedEvents& operator=(const SortedEvents&) {
      events.clear();
      valid = false;
      return *this;
    }
  };

  QMap<qint64, DevGroup> _groups;
  QMap<qint64, DevCamper> _campers;
  QMap<qint64, DevEvent> _events;
  QMap<qint64, QDateTime> _deletedEvents;  // id -> deletion time
  QMap<qint64, DevAttachment> _attachments;
  QHash<QString, DevMedia> _media;
  SoundLookup _soundLookup;
  QHash<QString, DevVideoUpload> _videoUploads;
  qint64 _lastCommentId = 0;
  mutable SortedEvents _sorted;
};

}  // namespace devserver
