/*
 * Checks the controller that shows a reaction at once and sends it in the background. HeldRequests
 * takes the place of the network: the controller's request function logs what it was asked to send
 * and then waits until the test calls answer(). That lets a test tap again while a request is
 * still open and look at the state in between.
 */
#include "services/diary/event_reactions_controller.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>

#include "support/wait_until.h"
#include "utils/change_notifier.h"

namespace {

// Requests that answer only when the test says so, with the answer it gives.
class HeldRequests : public ChangeNotifier {
 public:
  struct Sent {
    bool removal;
    QString key;
  };
  QList<Sent> sent;
  // The answer has to be stored before the listeners run, since the waiting coroutine takes it as
  // soon as it resumes.
  void answer(std::optional<ReactionData> data) {
    _answer = std::move(data);
    notifyListeners();
  }
  // Taking the answer clears it, so a later request cannot pick up an old one.
  std::optional<ReactionData> takeAnswer() { return std::exchange(_answer, std::nullopt); }

 private:
  std::optional<ReactionData> _answer;
};

// The QPointer turns null if the object is destroyed during the wait; the request then ends as a
// failure instead of touching it.
QCoro::Task<std::optional<ReactionData>> heldRequest(QPointer<HeldRequests> held) {
  co_await qCoro(held.data(), &ChangeNotifier::changed);
  co_return held ? held->takeAnswer() : std::nullopt;
}

ReactionData data(std::initializer_list<std::pair<const char*, qint64>> entries,
                  std::optional<const char*> mine) {
  ReactionData out;
  for (const auto& [type, count] : entries) out.counts.append({QString::fromUtf8(type), count});
  if (mine) out.myType = QString::fromUtf8(*mine);
  return out;
}

class EventReactionsControllerTest : public ::testing::Test {
 protected:
  // Declared before the controller, so it is destroyed after it; the controller's request function
  // uses this object.
  HeldRequests held;
  EventReactionsController controller{[this](bool removal, QString key) {
    held.sent.append({removal, key});
    return heldRequest(&held);
  }};
};

TEST_F(EventReactionsControllerTest, TapsShowAtOnceGoOutInTurnAndTheLastAnswerWins) {
  controller.setReactions(data({{"like", 1}}, std::nullopt));
  controller.tap(QStringLiteral("like"));
  EXPECT_EQ(controller.reactions(), data({{"like", 2}}, "like"));
  controller.tap(QStringLiteral("like"));  // taken back before the first answer
  EXPECT_EQ(controller.reactions(), data({{"like", 1}}, std::nullopt));
  ASSERT_EQ(held.sent.size(), 1) << "the second request waits for the first";

  held.answer(data({{"like", 2}}, "like"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return held.sent.size() == 2; }));
  // The second tap on the user's own reaction takes it back, so it goes out as a removal.
  EXPECT_TRUE(held.sent[1].removal);
  EXPECT_EQ(controller.reactions(), data({{"like", 1}}, std::nullopt))
      << "the first answer does not overwrite the later tap";

  held.answer(data({{"like", 1}}, std::nullopt));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !controller.isSending(); }));
  EXPECT_EQ(controller.reactions(), data({{"like", 1}}, std::nullopt));
}

TEST_F(EventReactionsControllerTest, AFailureRestoresWhatTheServerLastConfirmed) {
  const ReactionData before = data({{"fire", 1}}, "fire");
  controller.setReactions(before);
  // Choosing another type moves the single vote: fire drops from 1 to 0 and disappears from the
  // counts, and love appears with 1.
  controller.tap(QStringLiteral("love"));
  EXPECT_EQ(controller.reactions(), data({{"love", 1}}, "love"));
  held.answer(std::nullopt);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !controller.isSending(); }));
  EXPECT_EQ(controller.reactions(), before);

  // Two taps, the first confirmed and the second failing: the confirmed state shows.
  controller.tap(QStringLiteral("love"));
  controller.tap(QStringLiteral("sad"));
  held.answer(data({{"love", 1}}, "love"));
  // Three in total, because the failed tap from the first half was logged as well.
  ASSERT_TRUE(testing_support::waitUntil([&] { return held.sent.size() == 3; }));
  held.answer(std::nullopt);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !controller.isSending(); }));
  EXPECT_EQ(controller.reactions(), data({{"love", 1}}, "love"));
}

}  // namespace
