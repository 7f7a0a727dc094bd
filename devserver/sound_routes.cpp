// The moderated sound library, kept in memory and seeded with three demo sounds synthesised as
// short tones (served as WAV under "/media/sounds/", which takes the "token" query parameter).
//
//   GET    /api/v2/sounds                     -> {"data": {"sounds": [entry…]}} (approved)
//   POST   /api/v2/sounds/propose             multipart name, nameEn, emoji, category, file ->
//          {"data": {"id", "status": "pending"}}; 400 without a field or the file
//   GET    /api/v2/admin/sounds/pending       -> {"data": {"pending": [entry…]}}     (managers)
//   POST   /api/v2/admin/sounds               multipart id, nameCs, nameEn, emoji, category,
//          file -> {"data": entry}; 409 for an id in use                            (managers)
//   POST   /api/v2/admin/sounds/<id>/approve  -> {"success": true}; 404 unknown    (managers)
//   POST   /api/v2/admin/sounds/<id>/reject   {"reason"?} -> {"success": true}     (managers)
//   DELETE /api/v2/admin/sounds/<id>          -> {"success": true}          (group "4" only)
// Managers are users of a group id above 2; others get 403 on the admin routes, and every route
// 401 without a valid access token.

#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <memory>

#include "devserver/diary/diary_store.h"
#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// Turns multipart uploads into JSON entries on one shared list and answers the sound routes from
// that list. registerSoundRoutes creates the state, seeds it and gives the handlers shared
// ownership of it. An upload passes through readUpload, which puts the file in the diary store's
// media, then through soundEntry, which builds the JSON, and is appended last. The `approved` flag
// decides which listing shows a sound, so approving flips the flag while rejecting or deleting
// takes the element off the list. Handlers find sounds by id through soundIndex and check the
// caller before they touch the state.
struct DevSound {
  Json entry;  // as the server sends it
  bool approved = false;
};

// List order is arrival order, seeds first, and both listings keep it.
struct SoundState {
  QList<DevSound> sounds;
  // Number for the next "navrh-<n>" id. It only goes up, so rejecting navrh-1 does not hand that
  // number to a later proposal.
  int nextProposal = 1;
};

// Samples per second, used for the sample count, the WAV header and the time of each sample; these
// must agree or the tone plays at the wrong pitch and length.
constexpr int kSoundRate = 22050;

// A tone of `hz` for `seconds` with a swelling envelope, as mono 16-bit WAV, and the peaks of its
// 20 slices in [0, 1].
std::pair<QByteArray, Json> demoTone(double hz, double seconds) {
  // 0.8 s gives 17640 samples. The count must be at least 20, because the slice test below takes a
  // remainder by samples / kSlices.
  const int samples = int(seconds * kSoundRate);
  // 44 header bytes, then two bytes per sample: 35324 bytes for 17640 samples. The offsets below
  // are fixed positions in this buffer, so it has to have its full size before anything is
  // written.
  QByteArray wav(44 + samples * 2, '\0');
  // WAV numbers are little-endian, so both helpers convert explicitly instead of copying the
  // host's byte order.
  auto put32 = [&wav](int at, quint32 v) { qToLittleEndian(v, wav.data() + at); };
  auto put16 = [&wav](int at, quint16 v) { qToLittleEndian(v, wav.data() + at); };
  memcpy(wav.data(), "RIFF", 4);
  // The RIFF size leaves out the tag and the size field themselves, hence the 8 bytes less: 35316
  // for a file of 35324.
  put32(4, quint32(wav.size() - 8));
  memcpy(wav.data() + 8, "WAVEfmt ", 8);
  // Format chunk: 16 bytes long, then PCM, one channel, the sample rate, bytes per second, bytes
  // per sample frame and bits per sample. Changing the channel count or sample width means
  // changing the derived values and the buffer size too.
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, kSoundRate);
  put32(28, kSoundRate * 2);
  put16(32, 2);
  put16(34, 16);
  memcpy(wav.data() + 36, "data", 4);
  put32(40, quint32(samples * 2));
  constexpr int kSlices = 20;
  Json peaks = Json::array();
  double slicePeak = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = double(i) / kSoundRate;
    // The first factor is zero at both ends, so the tone starts and stops without a click; the
    // second swings between 0.2 and 1 four times a second. Their product stays within [0, 1].
    const double envelope = std::sin(M_PI * t / seconds) * (0.6 + 0.4 * std::sin(8 * M_PI * t));
    const double value = envelope * std::sin(2 * M_PI * hz * t);
    slicePeak = std::max(slicePeak, std::abs(value));
    // The value lies in [-1, 1], so scaling by 30000 stays inside the 16-bit range. Going through
    // qint16 keeps the sign as two's complement: -30000 is written as 35536.
    put16(44 + i * 2, quint16(qint16(std::lround(value * 30000))));
    // Closes a slice every samples / 20 samples. With 13230 samples a slice has 661, so 20 slices
    // cover 13220 and the last 10 samples count towards no peak. The size check keeps the list at
    // 20 when the remainder would be long enough for another slice.
    if ((i + 1) % (samples / kSlices) == 0 && int(peaks.size()) < kSlices) {
      peaks.push_back(std::round(slicePeak * 100) / 100);
      slicePeak = 0;
    }
  }
  return {wav, peaks};
}

// Gives an empty string for a value that is not text, since get<std::string>() would throw on it.
QString soundText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The one place that fixes the shape of an entry, for seeds, proposals and managers' uploads
// alike. `proposer` is either null, which makes both proposer members null, or an object that
// holds "id" and "name".
Json soundEntry(const QString& id, const QString& nameCs, const QString& nameEn,
                const QString& emoji, const QString& category, const QString& url, int durationMs,
                const Json& peaks, const Json& proposer) {
  return Json{{"id", id.toStdString()},
              {"nameCs", nameCs.toStdString()},
              {"nameEn", nameEn.toStdString()},
              {"emoji", emoji.toStdString()},
              {"category", category.toStdString()},
              {"url", url.toStdString()},
              {"durationMs", durationMs},
              {"peaks", peaks},
              {"proposedBy", proposer.is_null() ? Json() : proposer["id"]},
              {"proposerName", proposer.is_null() ? Json() : proposer["name"]}};
}

void seedSounds(DevServer& server, SoundState& state) {
  struct Seed {
    const char* id;
    const char* cs;
    const char* en;
    const char* emoji;
    const char* category;
    double hz;
    double seconds;
  };
  const Seed seeds[] = {{"potlesk", "Potlesk", "Applause", "👏", "reactions", 880, 0.8},
                        {"taborak", "Praskání ohně", "Crackling fire", "🔥", "campfire", 220, 1.2},
                        {"trumpeta", "Trumpeta", "Trumpet", "🎺", "fun", 523.25, 0.6}};
  for (const Seed& seed : seeds) {
    auto [wav, peaks] = demoTone(seed.hz, seed.seconds);
    // The same path is the key in the media store and the entry's url, so the two must stay equal
    // for the sound to be playable.
    const QString path = QStringLiteral("/media/sounds/%1.wav").arg(QLatin1String(seed.id));
    server.store().diary().putMedia(path, DevMedia{wav, "audio/wav"});
    state.sounds << DevSound{
        soundEntry(QString::fromUtf8(seed.id), QString::fromUtf8(seed.cs),
                   QString::fromUtf8(seed.en), QString::fromUtf8(seed.emoji),
                   QString::fromUtf8(seed.category), path, int(seed.seconds * 1000), peaks, Json()),
        true};
  }
}

// Starts from an explicit array so that no match is sent as [] and not as null.
Json soundsWhere(const SoundState& state, bool approved) {
  Json list = Json::array();
  for (const DevSound& sound : state.sounds) {
    if (sound.approved == approved) list.push_back(sound.entry);
  }
  return list;
}

// Looks through approved and pending sounds alike and returns -1 when the id is unknown. The index
// holds only until the list changes, as removeAt shifts the elements behind it.
qsizetype soundIndex(const SoundState& state, const QString& id) {
  for (qsizetype i = 0; i < state.sounds.size(); ++i) {
    if (state.sounds[i].entry["id"] == id.toStdString()) return i;
  }
  return -1;
}

// The upload's fields and its file stored under "/media/sounds/"; none (and `error` set) when a
// field or the file is missing.
std::optional<Json> readUpload(DevServer& server, const DevRequest& request,
                               const QStringList& fields, const QString& storedAs,
                               QHttpServerResponse* error) {
  const std::optional<MultipartBody> body =
      parseMultipart(request.header("Content-Type"), request.http.body());
  const MultipartPart* file = body ? body->part(QStringLiteral("file")) : nullptr;
  Json values = Json::object();
  for (const QString& name : fields) {
    const std::optional<QString> value = body ? body->field(name) : std::nullopt;
    // The file is checked inside this loop, so `fields` must not be empty: the code after it uses
    // `file` without another check. Blank text counts as missing, but accepted text is kept
    // untrimmed. Returning from here means a refused upload has stored nothing.
    if (!value || value->trimmed().isEmpty() || !file || !file->fileName) {
      *error = errorResponse(
          400, fields.join(QStringLiteral(", ")) + QStringLiteral(" and file are required"));
      return std::nullopt;
    }
    values[name.toStdString()] = value->toStdString();
  }
  // The id in front keeps equal file names of different sounds apart: "my song.mp3" for navrh-1
  // becomes "/media/sounds/navrh-1_my_song.mp3".
  const QString path =
      QStringLiteral("/media/sounds/%1_%2").arg(storedAs, safeFileName(*file->fileName));
  server.store().diary().putMedia(path, DevMedia{file->body, file->contentType});
  values["url"] = path.toStdString();
  return values;
}

}  // namespace

// The handlers keep a reference to `server`, which therefore has to outlive them, and share
// ownership of the state, which lives on after this function returns.
void registerSoundRoutes(DevServer& server) {
  auto state = std::make_shared<SoundState>();
  seedSounds(server, *state);
  // Comments hold only a sound's id; their answers name the sound as the library has it.
  std::weak_ptr<SoundState> known = state;
  // The lookup holds the state weakly, so the store does not keep it alive; once the handlers are
  // gone, it answers none, as for an unknown id.
  server.store().diary().setSoundLookup([known](const QString& id) -> std::optional<Json> {
    const std::shared_ptr<SoundState> sounds = known.lock();
    if (!sounds) return std::nullopt;
    const qsizetype index = soundIndex(*sounds, id);
    if (index < 0) return std::nullopt;
    return sounds->sounds[index].entry;
  });
  // Returns null exactly when it has filled `refusal`, so callers may move the response out after
  // a null result. A missing user gets 401 and falls through to the final return, which is then
  // null as well.
  const auto manager = [&server](const DevRequest& request,
                                 std::optional<QHttpServerResponse>* refusal) -> const DevUser* {
    const DevUser* user = server.authorizedUser(request);
    if (!user) {
      *refusal = unauthorized();
    } else if (!isManager(*user)) {
      *refusal = errorResponse(403, QStringLiteral("Forbidden"));
      return nullptr;
    }
    return user;
  };
  server.addRoute(Method::Get, QStringLiteral("/api/v2/sounds"),
                  [&server, state](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    return jsonResponse({{"data", {{"sounds", soundsWhere(*state, true)}}}});
                  });
  server.addRoute(
      Method::Post, QStringLiteral("/api/v2/sounds/propose"),
      [&server, state](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        // The id is needed before the upload is read because it becomes part of the stored path.
        // The counter moves on only after success, so a refused upload uses up no number.
        const QString id = QStringLiteral("navrh-%1").arg(state->nextProposal);
        // A placeholder: readUpload replaces it whenever it returns none.
        QHttpServerResponse error(QHttpServerResponse::StatusCode::BadRequest);
        const std::optional<Json> values =
            readUpload(server, request,
                       {QStringLiteral("name"), QStringLiteral("nameEn"), QStringLiteral("emoji"),
                        QStringLiteral("category")},
                       id, &error);
        if (!values) return error;
        ++state->nextProposal;
        const Json proposer{{"id", user->id}, {"name", user->username.toStdString()}};
        // Uploads are not analysed, so duration is 0 and peaks are null, unlike the seeds, which
        // have both.
        state->sounds << DevSound{
            soundEntry(id, soundText((*values)["name"]), soundText((*values)["nameEn"]),
                       soundText((*values)["emoji"]), soundText((*values)["category"]),
                       soundText((*values)["url"]), 0, Json(), proposer),
            false};
        return jsonResponse({{"data", {{"id", id.toStdString()}, {"status", "pending"}}}}, 201);
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/admin/sounds/pending"),
                  [manager, state](const DevRequest& request) {
                    std::optional<QHttpServerResponse> refusal;
                    if (!manager(request, &refusal)) return std::move(*refusal);
                    return jsonResponse({{"data", {{"pending", soundsWhere(*state, false)}}}});
                  });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/admin/sounds"),
                  [&server, manager, state](const DevRequest& request) {
                    std::optional<QHttpServerResponse> refusal;
                    if (!manager(request, &refusal)) return std::move(*refusal);
                    const std::optional<MultipartBody> body =
                        parseMultipart(request.header("Content-Type"), request.http.body());
                    // An unreadable body or a missing id becomes an empty string, which the
                    // pattern refuses because it needs at least one character.
                    const QString id =
                        body ? body->field(QStringLiteral("id")).value_or(QString()) : QString();
                    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_-]+$"));
                    // Both id checks come before readUpload, so a refused id leaves no file in the
                    // store. The pattern has no slash, which matters as the id becomes part of a
                    // media path and a single route segment.
                    if (!pattern.match(id).hasMatch())
                      return errorResponse(400, QStringLiteral("id must match ^[a-z0-9_-]+$"));
                    // Pending proposals count too, so their ids are taken as well.
                    if (soundIndex(*state, id) >= 0)
                      return errorResponse(409, QStringLiteral("Sound id already exists"));
                    QHttpServerResponse error(QHttpServerResponse::StatusCode::BadRequest);
                    const std::optional<Json> values =
                        readUpload(server, request,
                                   {QStringLiteral("nameCs"), QStringLiteral("nameEn"),
                                    QStringLiteral("emoji"), QStringLiteral("category")},
                                   id, &error);
                    if (!values) return error;
                    const Json entry = soundEntry(
                        id, soundText((*values)["nameCs"]), soundText((*values)["nameEn"]),
                        soundText((*values)["emoji"]), soundText((*values)["category"]),
                        soundText((*values)["url"]), 0, Json(), Json());
                    // A manager's upload skips moderation: it is listed at once and names no
                    // proposer.
                    state->sounds << DevSound{entry, true};
                    return jsonResponse({{"data", entry}}, 201);
                  });
  const auto moderate = [manager, state](const DevRequest& request, bool approve) {
    std::optional<QHttpServerResponse> refusal;
    if (!manager(request, &refusal)) return std::move(*refusal);
    const qsizetype index = soundIndex(*state, request.args.value(0));
    // An approved sound is no longer a proposal, so approving twice gives 404 the second time, and
    // rejecting cannot remove a published sound.
    if (index < 0 || state->sounds[index].approved)
      return errorResponse(404, QStringLiteral("No such proposal"));
    if (approve) {
      state->sounds[index].approved = true;
    } else {
      state->sounds.removeAt(index);
    }
    return jsonResponse({{"success", true}});
  };
  server.addRoute(Method::Post, QStringLiteral("/api/v2/admin/sounds/<arg>/approve"),
                  [moderate](const DevRequest& request) { return moderate(request, true); });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/admin/sounds/<arg>/reject"),
                  [moderate](const DevRequest& request) { return moderate(request, false); });
  server.addRoute(Method::Delete, QStringLiteral("/api/v2/admin/sounds/<arg>"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    // Stricter than isManager: a user of group 3 may moderate but gets 403 here.
                    if (user->groupId != 4) return errorResponse(403, QStringLiteral("Forbidden"));
                    // Unlike moderate, this does not look at `approved`, so it removes published
                    // and pending sounds alike.
                    const qsizetype index = soundIndex(*state, request.args.value(0));
                    if (index < 0) return errorResponse(404, QStringLiteral("No such sound"));
                    state->sounds.removeAt(index);
                    return jsonResponse({{"success", true}});
                  });
}

}  // namespace devserver
