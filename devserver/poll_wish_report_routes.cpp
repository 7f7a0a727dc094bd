// Polls, the wish box and report-card jobs, held in memory:
//
//   GET    /api/v2/polls                -> {"data": [poll]}, with the asking user's "nMyVote"
//   POST   /api/v2/polls                -> {"data": poll}; managers; {"sQuestion", "aOptions"}
//   PUT    /api/v2/polls/<id>           -> {"data": poll}; managers; options get new ids, votes
//   reset PATCH  /api/v2/polls/<id>/close     -> {"data": poll}; managers DELETE /api/v2/polls/<id>
//   -> 204; managers POST   /api/v2/polls/<id>/vote      -> {"data": {"aOptions": [...]}};
//   {"nOption": id}; one
//                                          vote per user (409 for a second), closed polls 409
//   GET    /api/v2/wishes               -> {"data": [wish]}; managers only
//   POST   /api/v2/wishes               -> 201; {"sText", "sType"}; the sender is not kept
//   DELETE /api/v2/wishes/<id>          -> 204; managers only
//   GET    /api/v2/reports?limit        -> {"data": [job]}, the asking user's, newest first
//   POST   /api/v2/reports              -> {"data": job}; managers
//   GET    /api/v2/reports/<id>         -> {"data": job}; each read moves the job on: pending,
//                                          then running with "done" counting up, then done (failed
//                                          when it names no persons)
//   GET    /api/v2/reports/<id>/download
//                                       -> the file of the asking user's done job, named in its
//                                          Content-Disposition
//
// Every route needs a valid access token in the header (401 otherwise).

#include <QDateTime>
#include <QHash>
#include <QMap>

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// A poll with its votes. Counts are not stored: pollJson() works them out from votes, so the two
// cannot drift apart. The option ids in votes must belong to options, which is why a PUT empties
// both together.
struct DevPoll {
  qint64 id = 0;
  QString question;
  QList<std::pair<qint64, QString>> options;  // id, text
  // Keyed by user, so a user holds at most one vote. Inserting again would replace the old vote,
  // hence the vote route looks for one first.
  QHash<qint64, qint64> votes;                // user id -> option id
  // Set by the close route and checked by the vote route; a PUT leaves it as it is.
  bool closed = false;
  QString created;
  QString author;
};

// A job has no worker behind it: advance() moves it one step each time its owner reads it by id.
struct DevReportJob {
  qint64 id = 0;
  // Jobs are private to this user: the list leaves out other users' jobs, and the routes by id
  // answer 404 for them.
  qint64 ownerId = 0;
  // The creating body, kept whole; jobJson() and the download read the format and the date choices
  // back from it.
  Json request;
  // The length of personIds when the job was made. Zero makes the job fail on its first read.
  qint64 total = 0;
  qint64 done = 0;
  QString status = QStringLiteral("pending");
  QString createdAt;
};

// UTC with milliseconds. The poll feed parses this text back with the same ISODateWithMs format,
// so the two must change together.
QString nowIsoText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Lives as long as the server (its child).
class FeedbackState : public QObject {
 public:
  explicit FeedbackState(QObject* parent) : QObject(parent) {}

  // Ordered by id. As ids only grow, that is also the order of creation, which the list routes use
  // to answer newest first.
  QMap<qint64, DevPoll> polls;
  // Kept in the very form that is sent, newest first.
  Json wishes = Json::array();
  QMap<qint64, DevReportJob> jobs;
  // One counter for polls, options, wishes and jobs, raised before each use, so no id is given
  // twice. On a fresh server a first poll with two options gets 501 and its options 502 and 503;
  // the next thing made gets 504.
  qint64 lastId = 500;

  // The poll as the given user sees it: the counts are the same for everybody, only nMyVote
  // depends on userId and is null before that user has voted.
  Json pollJson(const DevPoll& poll, qint64 userId) const {
    Json options = Json::array();
    for (const auto& [id, text] : poll.options) {
      qint64 votes = 0;
      // Goes through all votes for each option, so an option nobody chose still appears, with 0.
      for (const qint64 chosen : poll.votes) votes += chosen == id ? 1 : 0;
      options.push_back(Json{{"nId", id}, {"sText", text.toStdString()}, {"nVotes", votes}});
    }
    const auto mine = poll.votes.constFind(userId);
    return Json{{"nId", poll.id},
                {"sQuestion", poll.question.toStdString()},
                {"aOptions", options},
                {"nMyVote", mine == poll.votes.constEnd() ? Json() : Json(*mine)},
                {"bClosed", poll.closed},
                {"dExpires", nullptr},
                {"dTimestamp", poll.created.toStdString()},
                {"sOriginatorName", poll.author.toStdString()}};
  }

  // Describes the job without moving it on, so the list can show it as often as it likes. The
  // format, year and dates come from the stored request, with a default or null where the body
  // left them out.
  static Json jobJson(const DevReportJob& job) {
    Json json{{"nId", job.id},
              {"status", job.status.toStdString()},
              {"done", job.done},
              {"total", job.total},
              {"format", job.request.value("format", "zip")},
              {"onlyUsers", job.request.value("onlyUsers", true)},
              {"year", job.request.value("year", Json())},
              {"dateFrom", job.request.value("dateFrom", Json())},
              {"dateTo", job.request.value("dateTo", Json())},
              {"createdAt", job.createdAt.toStdString()}};
    // The error member exists only on a failed job.
    if (job.status == u"failed") json["error"] = "Žádní táborníci k vygenerování";
    return json;
  }

  // One step of the job's progress.
  static void advance(DevReportJob& job) {
    // With two persons the first read gives running with done 0, the second done 1, and the third
    // done 2 with status "done". A job that is done or failed matches neither branch and stays as
    // it is.
    if (job.status == u"pending") {
      // The empty job has to be caught here: once running, its first step would make done 1, which
      // is not below 0, and it would end as "done".
      job.status = job.total == 0 ? QStringLiteral("failed") : QStringLiteral("running");
    } else if (job.status == u"running") {
      if (++job.done >= job.total) job.status = QStringLiteral("done");
    }
  }
};

// The poll's question and option texts from a body; none unless the question is a non-empty text
// and there are 2 to 6 non-empty option texts.
std::optional<std::pair<QString, QStringList>> pollForm(const std::optional<Json>& body) {
  if (!body) return std::nullopt;
  const std::optional<QString> question = textMember(*body, "sQuestion");
  const auto options = body->find("aOptions");
  // The order matters: the end check comes before the iterator is used, and the array check before
  // size(), since an object has a size as well.
  if (!question || question->trimmed().isEmpty() || options == body->end() ||
      !options->is_array() || options->size() < 2 || options->size() > 6) {
    return std::nullopt;
  }
  QStringList texts;
  for (const Json& option : *options) {
    // get<std::string>() throws for a value that is not a string, so the type is tested first. One
    // bad option refuses the whole form.
    if (!option.is_string() ||
        QString::fromStdString(option.get<std::string>()).trimmed().isEmpty())
      return std::nullopt;
    texts << QString::fromStdString(option.get<std::string>());
  }
  // Trimming serves only the emptiness tests; the texts are handed on with their outer spaces.
  return std::make_pair(*question, texts);
}

QHttpServerResponse noContent() {
  return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
}

}  // namespace

// Sets up the shared state and the routes over it. Handlers capture the state as a bare pointer
// and change it in place, so what one request stores the next one sees, until the server ends.
void registerPollWishReportRoutes(DevServer& server) {
  // Parented to the server, which deletes it; the handlers must not outlive that.
  auto* state = new FeedbackState(&server);
  using Handler = std::function<QHttpServerResponse(const DevRequest&, const DevUser&)>;
  // Wraps a handler so that it runs only for a signed-in user and gets that user as a reference.
  // Routes added through this cannot forget the 401; the manager check is left to each handler.
  const auto route = [&server](Method method, const char* path, Handler handler) {
    server.addRoute(method, QString::fromLatin1(path),
                    [&server, handler = std::move(handler)](const DevRequest& request) {
                      const DevUser* user = server.authorizedUser(request);
                      if (!user) return unauthorized();
                      return handler(request, *user);
                    });
  };
  const auto forbidden = [] { return errorResponse(403, QStringLiteral("Managers only")); };

  // ---- polls ----
  server.feedPolls = [state](qint64 userId) {
    QList<std::pair<QDateTime, Json>> listed;
    // as_const keeps the loop from detaching the map, which would copy it if its data were shared.
    for (const DevPoll& poll : std::as_const(state->polls)) {
      Json json = state->pollJson(poll, userId);
      // Added for the feed only; the answers of the poll routes do not carry it.
      json["sType"] = "poll";
      // Each poll is paired with its creation time as a real time value, beside the text form
      // inside the JSON.
      listed.append({QDateTime::fromString(poll.created, Qt::ISODateWithMs).toUTC(), json});
    }
    return listed;
  };
  route(Method::Get, "/api/v2/polls", [state](const DevRequest&, const DevUser& user) {
    Json list = Json::array();
    const QList<DevPoll> polls = state->polls.values();  // oldest first
    // Walked backwards to give the newest poll first.
    for (auto it = polls.crbegin(); it != polls.crend(); ++it)
      list.push_back(state->pollJson(*it, user.id));
    return jsonResponse({{"data", list}});
  });
  route(Method::Post, "/api/v2/polls",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          // Checked before the body is read, so a user who is no manager gets 403 even with a
          // faulty form.
          if (!isManager(user)) return forbidden();
          const auto form = pollForm(request.jsonObject());
          if (!form) return errorResponse(400, QStringLiteral("A question and 2 to 6 options"));
          DevPoll poll;
          poll.id = ++state->lastId;
          poll.question = form->first;
          // Each option takes an id of its own from the shared counter, after the poll's, and
          // keeps its place in the list.
          for (const QString& text : form->second) poll.options.append({++state->lastId, text});
          poll.created = nowIsoText();
          poll.author = user.username;
          state->polls.insert(poll.id, poll);
          return jsonResponse({{"data", state->pollJson(poll, user.id)}}, 201);
        });
  route(Method::Put, "/api/v2/polls/<arg>",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          if (!isManager(user)) return forbidden();
          const std::optional<qint64> id = idArg(request);
          // An id that does not read is treated like an unknown one: both end at end() and answer
          // 404.
          auto poll = id ? state->polls.find(*id) : state->polls.end();
          if (poll == state->polls.end()) return errorResponse(404, QStringLiteral("No such poll"));
          // The form is checked before anything is changed, so a refused PUT leaves the poll and
          // its votes untouched.
          const auto form = pollForm(request.jsonObject());
          if (!form) return errorResponse(400, QStringLiteral("A question and 2 to 6 options"));
          poll->question = form->first;
          poll->options.clear();
          // The old votes name option ids that are gone by now. Kept, they would count for no
          // option and still bar their users from voting again.
          poll->votes.clear();
          for (const QString& text : form->second) poll->options.append({++state->lastId, text});
          return jsonResponse({{"data", state->pollJson(*poll, user.id)}});
        });
  route(Method::Patch, "/api/v2/polls/<arg>/close",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          if (!isManager(user)) return forbidden();
          const std::optional<qint64> id = idArg(request);
          auto poll = id ? state->polls.find(*id) : state->polls.end();
          if (poll == state->polls.end()) return errorResponse(404, QStringLiteral("No such poll"));
          // Closing a closed poll changes nothing and answers the same way.
          poll->closed = true;
          return jsonResponse({{"data", state->pollJson(*poll, user.id)}});
        });
  route(Method::Delete, "/api/v2/polls/<arg>",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          if (!isManager(user)) return forbidden();
          const std::optional<qint64> id = idArg(request);
          // remove() tells how many entries it took out, so deleting the same poll twice gives
          // 204, then 404. The options and votes go with the poll.
          if (!id || state->polls.remove(*id) == 0) {
            return errorResponse(404, QStringLiteral("No such poll"));
          }
          return noContent();
        });
  // Open to every signed-in user. The poll's state is checked before the body, so a closed poll or
  // an earlier vote answers 409 even when nOption is faulty.
  route(Method::Post, "/api/v2/polls/<arg>/vote",
        [state](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          auto poll = id ? state->polls.find(*id) : state->polls.end();
          if (poll == state->polls.end()) return errorResponse(404, QStringLiteral("No such poll"));
          if (poll->closed) return errorResponse(409, QStringLiteral("The poll is closed"));
          if (poll->votes.contains(user.id)) {
            return errorResponse(409, QStringLiteral("Already voted"));
          }
          const std::optional<Json> body = request.jsonObject();
          const std::optional<qint64> option = body ? intMember(*body, "nOption") : std::nullopt;
          // The option must be one of this poll's current ones: an id from another poll, or from
          // before a PUT, is refused with 400 and no vote is stored.
          const bool known =
              option && std::any_of(poll->options.cbegin(), poll->options.cend(),
                                    [&](const auto& o) { return o.first == *option; });
          if (!known) return errorResponse(400, QStringLiteral("nOption must name an option"));
          poll->votes.insert(user.id, *option);
          // Built after the vote is stored, so the counts sent back include it.
          const Json json = state->pollJson(*poll, user.id);
          return jsonResponse({{"data", {{"aOptions", json["aOptions"]}}}});
        });

  // ---- wishes ----
  route(Method::Get, "/api/v2/wishes", [state, forbidden](const DevRequest&, const DevUser& user) {
    if (!isManager(user)) return forbidden();
    return jsonResponse({{"data", state->wishes}});
  });
  route(Method::Post, "/api/v2/wishes", [state](const DevRequest& request, const DevUser&) {
    const std::optional<Json> body = request.jsonObject();
    const std::optional<QString> text = body ? textMember(*body, "sText") : std::nullopt;
    const std::optional<QString> type = body ? textMember(*body, "sType") : std::nullopt;
    // A missing type is an empty optional, unequal to both words, and so is refused too. The limit
    // of 500 counts UTF-16 units, so a character outside the basic plane takes two.
    if (!text || text->trimmed().isEmpty() || text->size() > 500 ||
        (type != u"wish" && type != u"complaint")) {
      return errorResponse(400, QStringLiteral("sText and sType (wish or complaint)"));
    }
    // Put at the front to keep the list newest first; the answer below relies on it when it takes
    // front() as the new wish.
    state->wishes.insert(state->wishes.begin(), Json{{"nId", ++state->lastId},
                                                     {"sText", text->toStdString()},
                                                     {"sType", type->toStdString()},
                                                     {"dCreated", nowIsoText().toStdString()}});
    return jsonResponse({{"data", state->wishes.front()}}, 201);
  });
  route(Method::Delete, "/api/v2/wishes/<arg>",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          if (!isManager(user)) return forbidden();
          const std::optional<qint64> id = idArg(request);
          // The id is tested in the loop condition, so an unreadable one skips the loop and falls
          // through to the 404.
          for (auto it = state->wishes.begin(); id && it != state->wishes.end(); ++it) {
            if ((*it)["nId"].get<qint64>() == *id) {
              // Erasing invalidates the iterator, so the handler returns at once instead of going
              // on with the loop.
              state->wishes.erase(it);
              return noContent();
            }
          }
          return errorResponse(404, QStringLiteral("No such wish"));
        });

  // ---- report-card jobs ----
  route(Method::Get, "/api/v2/reports", [state](const DevRequest& request, const DevUser& user) {
    // Clamped to 1 to 50: 200 becomes 50, and a limit that is absent or not a number reads as 0
    // and becomes 1.
    const int limit =
        qBound(1, queryOf(request).queryItemValue(QStringLiteral("limit")).toInt(), 50);
    Json list = Json::array();
    const QList<DevReportJob> jobs = state->jobs.values();  // oldest first
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it) {
      // Skipped before the limit is tested, so other users' jobs do not use up places in the list.
      if (it->ownerId != user.id) continue;
      if (static_cast<int>(list.size()) >= limit) break;
      list.push_back(FeedbackState::jobJson(*it));
    }
    return jsonResponse({{"data", list}});
  });
  route(Method::Post, "/api/v2/reports",
        [state, forbidden](const DevRequest& request, const DevUser& user) {
          if (!isManager(user)) return forbidden();
          const std::optional<Json> body = request.jsonObject();
          // Without a body there is nothing to search, and ids is only a placeholder. The test
          // below looks at body first, so that placeholder is never compared or followed.
          const auto ids = body ? body->find("personIds") : Json::const_iterator();
          if (!body || ids == body->end() || !ids->is_array()) {
            return errorResponse(400, QStringLiteral("personIds must be a list"));
          }
          const std::optional<QString> format = textMember(*body, "format");
          // A missing format equals neither word and is refused, so a stored job has one of the
          // two.
          if (format != u"zip" && format != u"pdf") {
            return errorResponse(400, QStringLiteral("format must be zip or pdf"));
          }
          DevReportJob job;
          job.id = ++state->lastId;
          job.ownerId = user.id;
          job.request = *body;
          // Counts the entries of the list without looking into them; an empty list is accepted
          // here and fails later, in advance().
          job.total = static_cast<qint64>(ids->size());
          job.createdAt = nowIsoText();
          state->jobs.insert(job.id, job);
          return jsonResponse({{"data", FeedbackState::jobJson(job)}}, 201);
        });
  route(Method::Get, "/api/v2/reports/<arg>",
        [state](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          // Finds the stored job itself, not a copy, so the step made by advance() lasts until the
          // next read.
          auto job = id ? state->jobs.find(*id) : state->jobs.end();
          if (job == state->jobs.end() || job->ownerId != user.id) {
            return errorResponse(404, QStringLiteral("No such job"));
          }
          // Comes before the JSON is built, so the answer shows the state after the step; a client
          // never reads "pending" from this route.
          FeedbackState::advance(*job);
          return jsonResponse({{"data", FeedbackState::jobJson(*job)}});
        });
  // Fetched by the application itself with the bearer header, then opened from a local file.
  route(Method::Get, "/api/v2/reports/<arg>/download",
        [state](const DevRequest& request, const DevUser& user) {
          const std::optional<qint64> id = idArg(request);
          auto job = id ? state->jobs.find(*id) : state->jobs.end();
          if (job == state->jobs.end() || job->ownerId != user.id) {
            return errorResponse(404, QStringLiteral("No such job"));
          }
          // Pending, running and failed jobs all answer 409. Downloading does not move the job on,
          // so the client has to read it by id until it is done.
          if (job->status != u"done") {
            return errorResponse(409, QStringLiteral("The report is not ready"));
          }
          const bool pdf = job->request.value("format", "zip") == "pdf";
          // A tiny placeholder in the chosen format, with nothing about the persons in it. The
          // explicit length 4 and the 18 zero bytes make the zip form 22 bytes long.
          QHttpServerResponse response(pdf ? "application/pdf" : "application/zip",
                                       pdf ? QByteArray("%PDF-1.4\n%%EOF\n")
                                           : QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
          // The name follows the job, for example vysvedceni-512.pdf for job 512. Both endings
          // bring the closing quote of the file name with them.
          response.setHeader("Content-Disposition", "attachment; filename=\"vysvedceni-" +
                                                        QByteArray::number(job->id) +
                                                        (pdf ? ".pdf\"" : ".zip\""));
          return response;
        });
}

}  // namespace devserver
