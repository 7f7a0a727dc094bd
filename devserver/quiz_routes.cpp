// Quizzes: two demo sets with their topics and questions, exams drawn per user, grading and the
// users' attempts. Every route but the media needs a valid access token (401 otherwise).
//
//   GET  /api/v2/quiz/sets -> {"data": [{"nId", "sCode", "sName", "sType", "sGroupTag"?,
//        "aConfig": {"examQuestionCount", "timeLimitSec", "passRatio"}}]}
//   GET  /api/v2/quiz/set/<id>/topics -> {"data": [{"nId", "sName", "nQuestions"}]}; 404 unknown
//   GET  /api/v2/quiz/topic/<id> -> {"data": [question]}, the options with "bCorrect"; 404 unknown
//   GET  /api/v2/quiz/set/<id>/exam -> {"data": {"aQuestions", "nMaxScore", "nPassScore",
//        "nTimeLimitSec"}}: "examQuestionCount" questions drawn for this user, without "bCorrect";
//        "nMaxScore" their points, "nPassScore" ceil(passRatio x max). The exam is kept as the one
//        this user was last given for the set.
//   POST /api/v2/quiz/exam/submit {"nSetId" integer, "aAnswers" {"<question id>": option id},
//        "nDurationSec" integer} -> {"data": {"nAttemptId", "nScore", "nMaxScore", "nPassScore",
//        "bPassed", "aResults": [{"nQuestionId", "nChosenOptionId"?, "nCorrectOptionId",
//        "bCorrect"}]}}, graded against that kept exam (an unanswered question is wrong, answers
//        to other questions are ignored) and stored as an attempt; 422 for a malformed body or
//        without an exam given
//   GET  /api/v2/quiz/attempts -> {"data": [{"nId", "nSetId", "sSetName", "sMode", "nScore",
//        "nMaxScore", "bPassed", "nDurationSec", "dCreated" (UTC, "Z")}]}, newest first
//   GET  /api/v2/quiz/media/<file> -> a question's picture (PNG) or clip (MP4), no token needed

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "devserver/label_pictures.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace quiz_demo {

using namespace routes;

// These names are used both to build addresses in mediaUrl() and to recognise requests in media(),
// so the two sides can't drift apart. One picture serves all image questions and picture options.
constexpr const char* kPictureFile = "burn.png";
constexpr const char* kClipFile = "cpr.mp4";

// One answer of a question. `picture` comes last and has a default, so rows of the table may leave
// it out.
struct DemoOption {
  qint64 id;
  Json text;  // the server sends some option texts as numbers
  bool correct;
  bool picture = false;
};

// A question belongs to a set only through its topic: `topicId` leads to a DemoTopic, whose
// `setId` names the set. The texts point at string literals, which live as long as the program.
struct DemoQuestion {
  qint64 id;
  qint64 topicId;
  qint64 points;
  const char* text;
  const char* explanation;  // may be null
  const char* media;        // "video", "image" or null
  std::vector<DemoOption> options;
};

struct DemoTopic {
  qint64 id;
  qint64 setId;
  const char* name;
};

// `examQuestionCount` is an upper limit, as a set with fewer questions gives a shorter exam.
// `passRatio` is a share of the points drawn, not of the number of questions.
struct DemoSet {
  qint64 id;
  const char* code;
  const char* name;
  const char* type;
  const char* groupTag;  // may be null
  int examQuestionCount;
  int timeLimitSec;
  double passRatio;
};

// Built on the first call and constant from then on, so the pointers findSet() answers stay valid
// for the whole run. The other two tables work the same way.
const std::vector<DemoSet>& demoSets() {
  static const std::vector<DemoSet> sets = {
      {1, "zdravoveda", "Zdravověda", "exam", "Vedoucí", 4, 600, 0.6},
      {2, "uzly", "Uzly a lana", "practice", nullptr, 3, 300, 0.5},
  };
  return sets;
}

const std::vector<DemoTopic>& demoTopics() {
  static const std::vector<DemoTopic> topics = {
      {11, 1, "První pomoc"},
      {12, 1, "Úrazy v přírodě"},
      {21, 2, "Základní uzly"},
  };
  return topics;
}

// Question ids must be unique, because kept exams store ids and look them up here again when
// graded. Each question has exactly one correct option, which correctOptionOf() relies on. The
// first set has five questions for an exam of four, so its draws differ in content; the second has
// three for three, so its draws differ in order alone.
const std::vector<DemoQuestion>& demoQuestions() {
  static const std::vector<DemoQuestion> questions = {
      {101,
       11,
       1,
       "Jaké je číslo zdravotnické záchranné služby?",
       "155 je záchranná služba, 112 je jednotné evropské číslo tísňového volání.",
       nullptr,
       {{1001, "155", true}, {1002, "158", false}, {1003, "150", false}}},
      {102,
       11,
       2,
       "Kolik stlačení hrudníku patří do jednoho cyklu resuscitace?",
       "Třicet stlačení, pak dva vdechy; bez dýchání z úst do úst stlačuj bez přestávky.",
       "video",
       {{1004, 30, true}, {1005, 15, false}, {1006, 50, false}}},
      {103,
       11,
       1,
       "Co uděláš u zraněného jako první?",
       nullptr,
       nullptr,
       {{1007, "Zkontroluji, že je místo bezpečné", true},
        {1008, "Podám mu napít", false},
        {1009, "Zavolám jeho rodičům", false}}},
      {104,
       12,
       1,
       "Jak ošetříš čerstvou spáleninu?",
       "Chladit vlažnou tekoucí vodou aspoň 15 minut; puchýře nepropichovat.",
       "image",
       {{1010, "Chladím ji vodou", true},
        {1011, "Potřu ji máslem", false},
        {1012, "Propíchnu puchýř", false}}},
      {105,
       12,
       1,
       "Co pomáhá při krvácení z nosu?",
       nullptr,
       nullptr,
       {{1013, "Předklon a stlačení nosních křídel", true},
        {1014, "Záklon hlavy", false},
        {1015, "Lehnout si na záda", false}}},
      {201,
       21,
       1,
       "Který uzel spojí dvě stejně silná lana?",
       "Ambulantní uzel je plochý a snadno se rozvazuje.",
       nullptr,
       {{2001, "Ambulantní uzel", true},
        {2002, "Lodní smyčka", false},
        {2003, "Zkracovačka", false}}},
      {202,
       21,
       1,
       "Kterým uzlem uvážeš lano ke stromu?",
       nullptr,
       nullptr,
       {{2004, "Lodní smyčka", true}, {2005, "Ambulantní uzel", false}, {2006, "Osmička", false}}},
      {203,
       21,
       1,
       "K čemu slouží osmička?",
       nullptr,
       nullptr,
       {{2007, "Jako zarážka na konci lana", true, true},
        {2008, "Ke spojení dvou lan", false},
        {2009, "K uvázání loďky", false}}},
  };
  return questions;
}

const DemoSet* findSet(qint64 id) {
  for (const DemoSet& set : demoSets()) {
    if (set.id == id) return &set;
  }
  return nullptr;
}

// Null for an unknown id. pointsOf() and submit() use the result without a test, which holds
// because their ids come from an exam drawn from the same table.
const DemoQuestion* findQuestion(qint64 id) {
  for (const DemoQuestion& question : demoQuestions()) {
    if (question.id == id) return &question;
  }
  return nullptr;
}

// Collects topic by topic in table order: set 1 gives 101 to 105, set 2 gives 201 to 203. An
// unknown set gives an empty list. The pointers lead into the constant table, so callers may
// reorder the list freely.
std::vector<const DemoQuestion*> questionsOfSet(qint64 setId) {
  std::vector<const DemoQuestion*> out;
  for (const DemoTopic& topic : demoTopics()) {
    if (topic.setId != setId) continue;
    for (const DemoQuestion& question : demoQuestions()) {
      if (question.topicId == topic.id) out.push_back(&question);
    }
  }
  return out;
}

// The first option marked correct wins; 0 means that none is marked, and no demo option has that
// id.
qint64 correctOptionOf(const DemoQuestion& question) {
  for (const DemoOption& option : question.options) {
    if (option.correct) return option.id;
  }
  return 0;
}

// The address is absolute and built at each request from the server's current url.
QString mediaUrl(const DevServer& server, const char* file) {
  return server.url().toString() + QStringLiteral("/api/v2/quiz/media/") + QLatin1String(file);
}

// `withCorrect` separates the two uses: the topic route passes true, the exam passes false so that
// the options don't tell which one is right.
Json questionJson(const DevServer& server, const DemoQuestion& question, bool withCorrect) {
  Json options = Json::array();
  for (const DemoOption& option : question.options) {
    Json row = {{"nId", option.id}, {"sText", option.text}};
    // The key is missing, not null, for an option without a picture.
    if (option.picture) row["sImageUrl"] = mediaUrl(server, kPictureFile).toStdString();
    if (withCorrect) row["bCorrect"] = option.correct;
    options.push_back(std::move(row));
  }
  Json row = {{"nId", question.id}, {"nPoints", question.points}, {"sText", question.text}};
  // Unlike the media keys below, this key is present in every row, with null when there is no
  // explanation. The test also keeps a null pointer from being turned into a string.
  row["sExplanation"] = question.explanation ? Json(question.explanation) : Json(nullptr);
  if (question.media) {
    // The string_view makes this a comparison of text; == on two char pointers would compare
    // addresses. Any media other than "video" gets the picture.
    const bool video = std::string_view(question.media) == "video";
    row["sMediaType"] = question.media;
    row["sMediaUrl"] = mediaUrl(server, video ? kClipFile : kPictureFile).toStdString();
  }
  row["aOptions"] = std::move(options);
  return row;
}

// What the quiz routes remember between requests, in memory for as long as the handlers live.
// exam() writes the kept exams, submit() reads them and adds attempts, and the attempts route
// lists those.
struct QuizState {
  // The exam each (user, set) was last given: its questions in order.
  QHash<QPair<qint64, qint64>, std::vector<qint64>> exams;
  QHash<qint64, QList<Json>> attemptsByUser;  // newest first
  // One sequence for all users, so an attempt's id is unique across them.
  qint64 nextAttemptId = 1;
  // Added to the seed of each draw and then raised, so a repeated request is shuffled from another
  // seed. For user 3 and set 1 the base is 3 x 7919 + 1 = 23758: as the server's first exam it
  // uses 23758, as its second 23759. The count is shared by all users and sets.
  quint32 examsDrawn = 0;
};

// Every id must be in the question table. Questions 101, 102, 103 and 104 give 1 + 2 + 1 + 1 = 5.
qint64 pointsOf(const std::vector<qint64>& ids) {
  qint64 sum = 0;
  for (const qint64 id : ids) sum += findQuestion(id)->points;
  return sum;
}

qint64 passScoreOf(const DemoSet& set, qint64 maxScore) {
  // Rounds up, so 0.6 x 4 = 2.4 needs 3 points. The small subtraction absorbs floating-point
  // error: a product that should be 3 but comes out a hair above it would otherwise round up to 4.
  return static_cast<qint64>(std::ceil(set.passRatio * static_cast<double>(maxScore) - 1e-9));
}

// Draws by shuffling the set's questions and cutting the list, then keeps the ids in the order
// they are sent. submit() grades from those ids, so the client doesn't have to send back which
// questions it got.
QHttpServerResponse exam(DevServer& server, QuizState& state, const DevUser& user,
                         const DemoSet& set) {
  std::vector<const DemoQuestion*> pool = questionsOfSet(set.id);
  // A draw of its own for each exam given, reproducible for one server run.
  std::mt19937 random(static_cast<quint32>(user.id * 7919 + set.id) + state.examsDrawn++);
  std::shuffle(pool.begin(), pool.end(), random);
  // The minimum matters: resizing beyond the pool would add null pointers, which the loop below
  // dereferences.
  pool.resize(std::min<std::size_t>(pool.size(), static_cast<std::size_t>(set.examQuestionCount)));
  std::vector<qint64> ids;
  Json questions = Json::array();
  for (const DemoQuestion* question : pool) {
    ids.push_back(question->id);
    questions.push_back(questionJson(server, *question, false));
  }
  // Depends on the draw: an exam of the first set is worth 5 points with question 102 in it and 4
  // without. Both need 3 to pass.
  const qint64 maxScore = pointsOf(ids);
  // Replaces an earlier exam of the same user and set, so answers to the older one are graded
  // against this one.
  state.exams.insert({user.id, set.id}, ids);
  return jsonResponse({{"data",
                        {{"aQuestions", std::move(questions)},
                         {"nMaxScore", maxScore},
                         {"nPassScore", passScoreOf(set, maxScore)},
                         {"nTimeLimitSec", set.timeLimitSec}}}});
}

// Checks the body, finds the kept exam, grades it and stores the attempt. The exam isn't removed
// afterwards, so sending answers again grades the same questions and adds another attempt.
QHttpServerResponse submit(QuizState& state, const DevUser& user, const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  // Without a body this is an empty iterator that must not be compared. The condition below tests
  // `!body` first and stops there.
  const auto answersIt = body ? body->find("aAnswers") : Json::const_iterator();
  if (!body || !intMember(*body, "nSetId") || !intMember(*body, "nDurationSec") ||
      answersIt == body->end() || !answersIt->is_object()) {
    return errorResponse(
        422, QStringLiteral("nSetId, aAnswers (an object) and nDurationSec are required"));
  }
  const qint64 setId = *intMember(*body, "nSetId");
  const DemoSet* set = findSet(setId);
  // constFind() looks without inserting, where operator[] would add an empty exam for the key. The
  // iterator stays usable below because nothing in this method changes `exams`.
  const auto kept = state.exams.constFind({user.id, setId});
  if (!set || kept == state.exams.constEnd()) {
    return errorResponse(422, QStringLiteral("No exam was given for this set"));
  }
  qint64 score = 0;
  Json results = Json::array();
  // Walks the kept questions and not the answers, which gives one result per question in the order
  // of the exam, whatever the client sent.
  for (const qint64 questionId : *kept) {
    const DemoQuestion& question = *findQuestion(questionId);
    const qint64 correct = correctOptionOf(question);
    std::optional<qint64> chosen;
    // JSON object keys are text, so question 101 is looked up as "101".
    const auto answer = answersIt->find(std::to_string(questionId));
    // An answer of another type, such as the string "1001" or the number 1001.0, is treated as not
    // given.
    if (answer != answersIt->end() && answer->is_number_integer()) chosen = answer->get<qint64>();
    // An empty optional never equals a number, so an unanswered question is wrong without a test
    // of its own.
    const bool right = chosen == correct;
    if (right) score += question.points;
    Json item = {{"nQuestionId", questionId}};
    if (chosen) item["nChosenOptionId"] = *chosen;
    item["nCorrectOptionId"] = correct;
    item["bCorrect"] = right;
    results.push_back(std::move(item));
  }
  // Worked out again with the functions exam() used, so the figures equal those sent with the
  // exam. In an exam of 101, 102, 103 and 104, right answers to 101 and 102 alone score 3 of 5,
  // which passes.
  const qint64 maxScore = pointsOf(*kept);
  const qint64 passScore = passScoreOf(*set, maxScore);
  const bool passed = score >= passScore;
  // Taken after the checks, so a refused request uses up no id.
  const qint64 attemptId = state.nextAttemptId++;
  // The Z in the pattern is copied as plain text and converts nothing, so the time has to be in
  // UTC already.
  const QString created =
      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
  // Putting the new attempt in front keeps the list newest first, and the attempts route sends it
  // without sorting. operator[] creates the list at the user's first attempt.
  state.attemptsByUser[user.id].prepend(Json{{"nId", attemptId},
                                             {"nSetId", setId},
                                             {"sSetName", set->name},
                                             {"sMode", "exam"},
                                             {"nScore", score},
                                             {"nMaxScore", maxScore},
                                             {"bPassed", passed},
                                             {"nDurationSec", *intMember(*body, "nDurationSec")},
                                             {"dCreated", created.toStdString()}});
  return jsonResponse({{"data",
                        {{"nAttemptId", attemptId},
                         {"nScore", score},
                         {"nMaxScore", maxScore},
                         {"nPassScore", passScore},
                         {"bPassed", passed},
                         {"aResults", std::move(results)}}}});
}

// The name is compared with the two known ones and never used as a path. The picture is made from
// the first label picture, the clip is read from the program's Qt resources.
QHttpServerResponse media(const QString& file) {
  if (file == QLatin1String(kPictureFile)) {
    return QHttpServerResponse("image/png", standInPicture(standInLabelPictures().value(0)));
  }
  if (file == QLatin1String(kClipFile)) {
    QFile clip(QStringLiteral(":/devserver/demo_clip.mp4"));
    // If the clip can't be opened, control falls through to the 404 below.
    if (clip.open(QIODevice::ReadOnly)) return QHttpServerResponse("video/mp4", clip.readAll());
  }
  return errorResponse(404, QStringLiteral("No such file"));
}

}  // namespace quiz_demo

// Adds the routes to the server. The handlers hold `server` by reference, so it has to outlive
// them.
void registerQuizRoutes(DevServer& server) {
  using namespace quiz_demo;
  // Shared by the exam, submit and attempts handlers, whose copies of the pointer keep it alive
  // after this function returns. Each call makes a new state, so two servers don't mix their
  // exams.
  auto state = std::make_shared<QuizState>();
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/quiz/sets"), [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        Json sets = Json::array();
        for (const DemoSet& set : demoSets()) {
          Json row = {
              {"nId", set.id}, {"sCode", set.code}, {"sName", set.name}, {"sType", set.type}};
          // Left out when the set has none, as the second demo set does; a null pointer can't be
          // made into a JSON string.
          if (set.groupTag) row["sGroupTag"] = set.groupTag;
          row["aConfig"] = {{"examQuestionCount", set.examQuestionCount},
                            {"timeLimitSec", set.timeLimitSec},
                            {"passRatio", set.passRatio}};
          sets.push_back(std::move(row));
        }
        return jsonResponse({{"data", std::move(sets)}});
      });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/quiz/set/<arg>/topics"),
      [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        const auto id = idArg(request);
        // An argument that yields no id and an id without a set get the same 404. The order
        // matters, as `*id` may be read only when there is one.
        if (!id || !findSet(*id)) return errorResponse(404, QStringLiteral("No such set"));
        Json topics = Json::array();
        for (const DemoTopic& topic : demoTopics()) {
          if (topic.setId != *id) continue;
          // Counted from the question table at each request, so it follows changes there: the
          // first set's topics give 3 and 2.
          qint64 count = 0;
          for (const DemoQuestion& question : demoQuestions())
            count += question.topicId == topic.id ? 1 : 0;
          topics.push_back({{"nId", topic.id}, {"sName", topic.name}, {"nQuestions", count}});
        }
        return jsonResponse({{"data", std::move(topics)}});
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/quiz/topic/<arg>"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    const auto id = idArg(request);
                    const bool known =
                        id && std::any_of(demoTopics().begin(), demoTopics().end(),
                                          [&](const DemoTopic& topic) { return topic.id == *id; });
                    if (!known) return errorResponse(404, QStringLiteral("No such topic"));
                    Json questions = Json::array();
                    for (const DemoQuestion& question : demoQuestions()) {
                      // Sends all questions of the topic in table order, undrawn and with the
                      // correct options marked, and leaves the kept exams untouched.
                      if (question.topicId == *id)
                        questions.push_back(questionJson(server, question, true));
                    }
                    return jsonResponse({{"data", std::move(questions)}});
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/quiz/set/<arg>/exam"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const auto id = idArg(request);
                    const DemoSet* set = id ? findSet(*id) : nullptr;
                    if (!set) return errorResponse(404, QStringLiteral("No such set"));
                    return exam(server, *state, *user, *set);
                  });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/quiz/exam/submit"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    return submit(*state, *user, request);
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/quiz/attempts"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    // Starts as an array because a default Json is null; a user without attempts
                    // gets an empty list.
                    Json rows = Json::array();
                    // value() answers an empty list for an unknown user and, unlike operator[],
                    // adds no entry.
                    for (const Json& row : state->attemptsByUser.value(user->id))
                      rows.push_back(row);
                    return jsonResponse({{"data", std::move(rows)}});
                  });
  // Needs neither the server nor the state, and looks at no token. A missing argument becomes an
  // empty name, which media() answers with 404.
  server.addRoute(Method::Get, QStringLiteral("/api/v2/quiz/media/<arg>"),
                  [](const DevRequest& request) { return media(request.args.value(0)); });
}

}  // namespace devserver
