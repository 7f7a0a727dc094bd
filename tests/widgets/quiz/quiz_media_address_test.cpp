// A question's video address comes from an answer: the player is handed only a file of a server
// (an http or https address, or a path resolved against the server), never a `file:` address, a
// path of this machine or another scheme; such an address is refused at once and the view shows
// its video-off box.

#include <gtest/gtest.h>

#include <QUrl>
#include <memory>
#include <optional>

#include "config/api_config.h"
#include "platform/devices/device_module.h"
#include "widgets/quiz/quiz_media_widget.h"

namespace quiz_media_address_test {

// A player that only keeps the source it is handed.
class SourceKeepingPlayback : public MediaPlayback {
 public:
  explicit SourceKeepingPlayback(std::optional<QUrl>* source) : _source(source) {}
  bool isAvailable() const override { return true; }
  void setSource(const QUrl& url) override { *_source = url; }
  void setSourceDevice(QIODevice*, const QUrl& url) override { *_source = url; }
  void play() override {}
  void pause() override {}
  void stop() override {}
  void setPosition(qint64) override {}
  void setLoop(bool) override {}
  void setMuted(bool) override {}
  bool isPlaying() const override { return false; }
  qint64 position() const override { return 0; }
  qint64 duration() const override { return 0; }

 private:
  std::optional<QUrl>* _source;
};

struct AddressCase {
  const char* address;
  const char* handed;  // what the player is given; null: refused
};

class QuizVideoAddressTest : public ::testing::TestWithParam<AddressCase> {
 protected:
  void SetUp() override {
    ApiConfig::setCurrentBaseUrl(QStringLiteral("https://tabor.example"));
    QuizMediaWidget::setPlaybackFactoryForTests(
        [this](MediaPlayback::Events) { return std::make_unique<SourceKeepingPlayback>(&source); });
  }
  void TearDown() override {
    QuizMediaWidget::setPlaybackFactoryForTests({});
    ApiConfig::resetForTests();
  }
  std::optional<QUrl> source;
};

TEST_P(QuizVideoAddressTest, OnlyAServersFileReachesThePlayer) {
  const AddressCase& c = GetParam();
  QuizMediaWidget view(QStringLiteral("video"), QString::fromUtf8(c.address));
  if (c.handed) {
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->toString(), QString::fromUtf8(c.handed));
    EXPECT_FALSE(view.videoFailed());
  } else {
    EXPECT_FALSE(source.has_value()) << source->toString().toStdString();
    EXPECT_TRUE(view.videoFailed());
    EXPECT_EQ(view.shown(), QStringLiteral("video-off"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, QuizVideoAddressTest,
    ::testing::Values(
        AddressCase{"file:///dev/zero", nullptr}, AddressCase{"C:/Users/tabor/video.mp4", nullptr},
        AddressCase{"ftp://tabor.example/video.mp4", nullptr}, AddressCase{"video.mp4", nullptr},
        AddressCase{"/media/quiz/video.mp4", "https://tabor.example/media/quiz/video.mp4"},
        AddressCase{"https://video.example/a.mp4", "https://video.example/a.mp4"}));

}  // namespace quiz_media_address_test
