// Queued items of every kind against a stand-in server that fails at random: 500 answers, dropped
// connections and requests left unanswered, before or after the server applied the change. After
// enough runs nothing is lost, and every copy the server holds beyond the first is explained by an
// answer lost after the change was applied: the protocol carries no id the server could use to
// recognise a repeated event, camper, text or sound comment, photo or error report. Voice comments
// carry their client id, so the server keeps exactly one of each. With failures only before the
// change is applied, every item arrives exactly once. A request the client gave up on its own
// time-out (a loaded machine answers late) counts as an answer lost when the server applied it.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "e2e/sync_test_env.h"
#include "models/qorm_for_qt.h"

using namespace std::chrono_literals;

namespace {

// The marker every queued item carries in its request: "item-<n>-" in a note, name, text, sound
// id, file name, code or error message.
const QRegularExpression kMarker(QStringLiteral("item-(\\d+)-"));

// Each attempt on the wire carries its number, so the server's record of it can be matched to the
// client's failure.
constexpr const char* kAttemptHeader = "X-Test-Attempt";

bool isTimeout(http::FailureKind kind) {
  return kind == http::FailureKind::connectionTimeout || kind == http::FailureKind::sendTimeout ||
         kind == http::FailureKind::receiveTimeout;
}

class SyncFaultInjectionTest : public sync_test::SyncTestEnv,
                               public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr int kItems = 1000;

  void queueAll(qint64 event) {
    for (int n = 0; n < kItems; ++n) {
      const QString tag = QStringLiteral("item-%1-").arg(n);
      switch (n % 8) {
        case 0:
          queueEvent(tag, {sync_test::kEva});
          break;
        case 1:
          queueCamper(tag);
          break;
        case 2:
          queueComment(event, tag);
          break;
        case 3:
          queueSound(event, tag);
          break;
        case 4:
          queueAudio(event, tag + QStringLiteral(".m4a"));
          break;
        case 5:
          queuePhoto(event, tag + QStringLiteral(".jpg"));
          break;
        case 6:
          queueScan(100 + n, tag);
          break;
        default: {
          auto report = std::make_shared<PendingErrorReport>();
          report->localId = PendingErrorReport::generateLocalId() + QString::number(n);
          report->kind = QStringLiteral("caught");
          report->message = tag;
          report->deviceInfo = QStringLiteral("test");
          report->appVersion = QStringLiteral("0.1.0+1");
          report->createdAt = QDateTime::currentDateTime();
          testing_support::runTask(database.savePendingErrorReport(report));
        }
      }
    }
  }

  // Numbers every attempt and keeps the numbers of those the client gave up on its time-out.
  void numberAttempts() {
    api->client().addRequestInterceptor([this](http::RequestOptions& options) -> QCoro::Task<void> {
      options.headers.set(kAttemptHeader, QByteArray::number(++attempts));
      co_return;
    });
    api->client().addErrorInterceptor(
        [this](http::RequestFailure failure) -> QCoro::Task<std::optional<http::HttpResponse>> {
          const std::optional<QByteArray> attempt = failure.request().headers.value(kAttemptHeader);
          if (attempt && isTimeout(failure.kind())) timedOut << *attempt;
          co_return std::nullopt;
        });
  }

  // The items still queued, by marker.
  QSet<int> queuedItems() const {
    QSet<int> items;
    const auto add = [&items](const QString& text) {
      const auto match = kMarker.match(text);
      if (match.hasMatch()) items << match.captured(1).toInt();
    };
    for (const auto& r : database.getPendingEvents()) add(r->note);
    for (const auto& r : database.getPendingCampers()) add(r->sName);
    for (const auto& r : database.getPendingComments())
      add(r->text + r->soundId.value_or("") + r->audioFilePath.value_or(""));
    for (const auto& r : database.getPendingAttachments()) add(r->fileName);
    for (const auto& r : openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->values())
      add(r->sCode);
    for (const auto& r : database.getPendingErrorReports()) add(r->message);
    return items;
  }

  qint64 attempts = 0;
  QSet<QByteArray> timedOut;
};

TEST_P(SyncFaultInjectionTest, NothingIsLostAndEveryRepeatIsALostAnswer) {
  const bool afterApply = GetParam();
  const qint64 event = serverEvent("Cíl komentářů");
  queueAll(event);
  shortTimeouts(1s);
  numberAttempts();
  server.clearRequests();
  server.setFaultInjection(20261215, 0.15, afterApply);

  // Runs until no marked item waits: the error reports a failed run files itself carry no marker.
  for (int run = 0; run < 40 && !queuedItems().isEmpty(); ++run) runSync();
  const QSet<int> left = queuedItems();
  // Whatever is still queued after the runs carries its error; with this rate it is rare.
  for (const auto& r : database.getPendingEvents()) EXPECT_TRUE(r->errorMessage);

  // Copies applied per item, and copies applied whose answer was lost: the server's fault, or the
  // client stopped waiting for an answer the server gave.
  QMap<int, int> applied, lostAnswers;
  for (const devserver::RecordedRequest& request : server.requests()) {
    if (request.method != QLatin1String("POST") || request.routeStatus < 200 ||
        request.routeStatus > 299)
      continue;
    const QString body = QString::fromUtf8(request.body);
    auto it = kMarker.globalMatch(body);
    QSet<int> items;
    while (it.hasNext()) items << it.next().captured(1).toInt();
    const bool givenUp = request.fault == devserver::InjectedFault::none &&
                         timedOut.contains(request.header(kAttemptHeader));
    for (const int item : items) {
      ++applied[item];
      if (devserver::isAfterApply(request.fault) || givenUp) ++lostAnswers[item];
    }
  }
  // With before-apply faults the server loses no answer, so every copy beyond the first is one
  // the client gave up waiting for; the check per item covers both cases.
  for (int n = 0; n < kItems; ++n) {
    const int expected = (left.contains(n) ? 0 : 1) + lostAnswers.value(n);
    EXPECT_EQ(applied.value(n), expected) << "item " << n << " kind " << n % 8;
  }
  // The voice comments are kept once each on the server, repeats or not.
  int voiceOnServer = 0;
  for (const auto& comment : server.store().diary().event(event)->comments)
    if (comment.type == QLatin1String("audio")) ++voiceOnServer;
  int voiceSent = 0;
  for (int n = 4; n < kItems; n += 8)
    if (!left.contains(n) || lostAnswers.value(n) > 0) ++voiceSent;
  EXPECT_EQ(voiceOnServer, voiceSent);
  EXPECT_LT(left.size(), kItems / 20);
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultInjectionTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? std::string("BeforeAndAfterApply")
                                             : std::string("BeforeApplyOnly");
                         });

}  // namespace
