// The sound picker and the proposal sheet against a scripted server with fake players and
// recorders: picking by a second tap, previewing again after a preview ended, the cache across
// openings, the sheet's file limit, identifier rule, recording and its 409 message.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/fake_audio_player.h"
#include "platform/audio/fake_audio_recorder.h"
#include "providers/sound_library_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/sound_library_service.h"
#include "support/test_home.h"
#include "support/wait_until.h"
#include "widgets/attachments/sound_library_button.h"
#include "widgets/attachments/sound_propose_sheet.h"
#include "widgets/common/snack_bar.h"

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

const QString kSoundsPath = QStringLiteral("/api/v2/sounds");

// The url is relative on purpose: the tap test expects the server's base URL in front of it when
// the sound is played.
Json pickerSound(const std::string& id) {
  return Json{{"id", id},
              {"nameCs", "Zvuk " + id},
              {"emoji", "🔔"},
              {"url", "/media/" + id},
              {"category", "fun"}};
}

// Serves two sounds, "a" at index 0 and "b" at index 1, which is what the indexes given to
// tapSound refer to. Sheets are children of `window` but borrow the service, so their lifetime is
// ended by hand in TearDown.
class SoundViewsTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    service = std::make_unique<SoundLibraryService>(api.get());
    provider = std::make_unique<SoundLibraryProvider>(api.get(), service.get());
    server.on("GET", kSoundsPath,
              reply(200, {{"data", {{"sounds", {pickerSound("a"), pickerSound("b")}}}}}));
    window.resize(600, 800);
    window.show();
  }
  // The sheet goes first because it holds a plain pointer to the service; left to `window`, which
  // is destroyed only after TearDown, it would outlive it. The provider was built on the service
  // too, so it is reset before it.
  void TearDown() override {
    delete sheet;
    provider.reset();
    service.reset();
    EndpointTest::TearDown();
  }
  // Counts the requests recorded so far by path alone, so a read answered from the cache leaves
  // the number unchanged.
  int soundReads() const {
    int count = 0;
    for (const RecordedRequest& r : server.requests()) count += r.path == kSoundsPath ? 1 : 0;
    return count;
  }
  // Keeps a plain pointer to the fake before ownership moves to the sheet, so `player_` belongs to
  // the sheet opened last and must not be used once that sheet is deleted. Returns only after the
  // sounds have arrived, which lets tests tap straight away.
  SoundLibrarySheet* openSheet() {
    auto player = std::make_unique<FakeAudioPlayer>();
    player_ = player.get();
    sheet = new SoundLibrarySheet(service.get(), std::move(player), &window);
    QObject::connect(sheet, &SoundLibrarySheet::picked, [this](const QString& id) { picks << id; });
    sheet->load(false);
    EXPECT_TRUE(waitUntil([&] { return sheet->sounds().has_value(); }));
    return sheet;
  }

  std::unique_ptr<SoundLibraryService> service;
  std::unique_ptr<SoundLibraryProvider> provider;
  QWidget window;
  // Turns null when a test deletes the sheet itself, so the delete in TearDown then does nothing.
  QPointer<SoundLibrarySheet> sheet;
  FakeAudioPlayer* player_ = nullptr;
  QStringList picks;
};

}  // namespace

TEST_F(SoundViewsTest, ASecondTapOnThePreviewedSoundPicksItOnce) {
  openSheet();
  sheet->tapSound(0);
  EXPECT_EQ(sheet->previewId(), QStringLiteral("a"));
  EXPECT_EQ(player_->played, (QStringList{server.baseUrl() + QStringLiteral("/media/a")}));
  sheet->tapSound(1);  // another sound becomes the preview
  EXPECT_EQ(sheet->previewId(), QStringLiteral("b"));
  sheet->tapSound(1);
  // The second tap on "b" sends it, and from then on taps are ignored: neither the third tap on
  // "b" nor the one on "a" adds to `picks`.
  EXPECT_TRUE(sheet->isSending());
  sheet->tapSound(1);
  sheet->tapSound(0);
  EXPECT_EQ(picks, (QStringList{"b"}));
}

TEST_F(SoundViewsTest, AFinishedPreviewPreviewsAgain) {
  openSheet();
  sheet->tapSound(0);
  player_->finish();
  // The end of playback clears the preview, so the next tap on the same sound counts as a first
  // tap: it plays again and picks nothing.
  EXPECT_FALSE(sheet->previewId());
  sheet->tapSound(0);
  EXPECT_EQ(sheet->previewId(), QStringLiteral("a"));
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_EQ(player_->played.size(), 2);
}

// Where no sound can play, the first preview says so once and the sound stays chosen, so a second
// tap sends it; a preview that fails for its own reason only loses its highlight.
TEST_F(SoundViewsTest, WithoutSoundHereThePickerSaysSoOnceAndASecondTapSends) {
  openSheet();
  QStringList told;
  QObject::connect(SnackBarHost::of(sheet), &SnackBarHost::shown,
                   [&told](SnackBar* bar) { told << bar->text(); });
  // An ordinary failure: the highlight goes and no message is shown, unlike the refusal set up
  // further down.
  player_->failure = QStringLiteral("404");
  sheet->tapSound(0);
  ASSERT_TRUE(waitUntil([&] { return !sheet->previewId(); }));
  EXPECT_TRUE(told.isEmpty());

  player_->unavailableHere = true;
  sheet->tapSound(0);
  ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
  EXPECT_EQ(sheet->previewId(), QStringLiteral("a"));
  EXPECT_EQ(told, (QStringList{"Zvuk tu nelze přehrát. Klepněte znovu pro odeslání."}));
  // Taken before the tap so that the wait below can't be satisfied by the plays of the earlier
  // taps.
  const qsizetype asked = player_->played.size();
  sheet->tapSound(1);
  // The player refuses at once: once it was asked, whatever the refusal shows is shown.
  ASSERT_TRUE(waitUntil([&] { return player_->played.size() > asked; }));
  EXPECT_EQ(sheet->previewId(), QStringLiteral("b"));
  EXPECT_EQ(told.size(), 1) << "said once";
  sheet->tapSound(1);
  EXPECT_EQ(picks, (QStringList{"b"}));
}

TEST_F(SoundViewsTest, OpeningThePickerTwiceReadsTheServerOnce) {
  openSheet();
  // The cached list has to live in the service, which stays, since the first sheet and its player
  // are gone here.
  delete sheet;
  openSheet();
  EXPECT_EQ(sheet->sounds()->size(), 2);
  EXPECT_EQ(soundReads(), 1);
}

TEST_F(SoundViewsTest, ClosingThePickerMidLoadTouchesNothing) {
  bool release = false;
  ScriptedReply held = reply(200, {{"data", {{"sounds", Json::array()}}}});
  // Holds the answer back until `release` turns true, so the sheet can be deleted while its load
  // is still waiting.
  held.readyWhen = [&release] { return release; };
  server.on("GET", kSoundsPath, held);
  sheet = new SoundLibrarySheet(service.get(), std::make_unique<FakeAudioPlayer>(), &window);
  sheet->load(true);
  delete sheet;
  release = true;
  EXPECT_TRUE(waitUntil([&] { return soundReads() == 1; }));
  // A few turns of the event loop give the late answer a chance to reach code that would still use
  // the deleted sheet.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(SoundViewsTest, TheDisabledButtonOpensNoPicker) {
  SoundLibraryButton button(
      false, [](const QString&) {}, &window, service.get());
  // Called directly, without a click, so the refusal must come from openPicker itself and not from
  // the widget being disabled.
  button.openPicker();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(soundReads(), 0);
}

namespace {

class ProposeSheetTest : public SoundViewsTest {
 protected:
  // `adminMode` decides where submit posts: the tests script the admin address for true and the
  // propose address for false. The recorder moves into the sheet, so `recorder_` is valid only
  // while the sheet lives.
  SoundProposeSheet* makeSheet(bool adminMode) {
    SoundProposeSheet::Options options;
    options.adminMode = adminMode;
    options.provider = provider.get();
    auto recorder = std::make_unique<FakeAudioRecorder>();
    recorder_ = recorder.get();
    options.recorder = std::move(recorder);
    propose = new SoundProposeSheet(std::move(options), &window);
    return propose;
  }
  // Sets the size by resizing, with no content written, so only the length of the file matters to
  // these tests. The same name gives the same path again.
  QString fileOf(qint64 bytes, const QString& name = QStringLiteral("zvuk.mp3")) {
    const QString path = QDir(testing_support::testHome()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(bytes));
    return path;
  }
  QString shownMessage() {
    SnackBar* bar = SnackBarHost::of(&window)->current();
    return bar ? bar->text() : QString();
  }
  // The sheet was given a plain pointer to the provider, so it must be gone before the base class
  // resets that.
  void TearDown() override {
    delete propose;
    SoundViewsTest::TearDown();
  }
  QPointer<SoundProposeSheet> propose;
  FakeAudioRecorder* recorder_ = nullptr;
};

}  // namespace

TEST_F(ProposeSheetTest, FilesUpToFiveMebibytesAreTakenByTheirBaseName) {
  makeSheet(false);
  // Exactly 5 * 1024 * 1024 = 5,242,880 bytes is still accepted; one byte more is refused with a
  // message, and the file taken before stays.
  const QString small = fileOf(5'242'880, QStringLiteral("velky zvuk.mp3"));
  propose->takeFile(small);
  EXPECT_EQ(propose->file(), small);
  EXPECT_EQ(propose->fileName(), QStringLiteral("velky zvuk.mp3"));
  propose->takeFile(fileOf(5'242'881, QStringLiteral("moc.mp3")));
  EXPECT_EQ(propose->file(), small);
  EXPECT_EQ(shownMessage(), QStringLiteral("Soubor je příliš velký (max 5 MB)"));
}

TEST_F(ProposeSheetTest, RecordingForgetsAPickedFileAndTakesTheRecording) {
  makeSheet(false);
  propose->takeFile(fileOf(100));
  propose->toggleRecording();
  EXPECT_TRUE(propose->isRecording());
  EXPECT_FALSE(propose->file());
  // Five more levels than the sheet keeps, so 65 come in and 60 remain.
  for (int i = 0; i < 65; ++i) recorder_->emitLevel(-30);
  EXPECT_EQ(propose->levels().size(), 60);
  const QString recorded = fileOf(2000, QStringLiteral("sound_proposal_1.m4a"));
  // Has to be set before the second toggle, which stops the recorder and takes this path as the
  // sheet's file.
  recorder_->stopResult = recorded;
  propose->toggleRecording();
  EXPECT_FALSE(propose->isRecording());
  EXPECT_EQ(propose->file(), recorded);
  EXPECT_TRUE(recorder_->started.last().contains(QStringLiteral("/sound_proposal_")));
}

TEST_F(ProposeSheetTest, IdentifiersFollowTheirPattern) {
  // Spaces around an identifier are forgiven, as " abc " shows, but one inside is not; capitals,
  // accented letters and an empty text are refused as well.
  for (const auto& [id, valid] :
       {std::pair{"abc_1-x", true}, std::pair{" abc ", true}, std::pair{"Abc", false},
        std::pair{"a b", false}, std::pair{"č", false}, std::pair{"", false}}) {
    EXPECT_EQ(soundIdIsValid(QString::fromUtf8(id)), valid) << id;
  }
}

TEST_F(ProposeSheetTest, AnIdInUseShowsItsOwnMessageAndTheFormStays) {
  makeSheet(true);
  server.on("POST", QStringLiteral("/api/v2/admin/sounds"), empty(409));
  propose->takeFile(fileOf(100));
  propose->nameField()->setText(QStringLiteral("Buch"));
  propose->nameEnField()->setText(QStringLiteral("Boom"));
  propose->emojiField()->setText(QStringLiteral("🥁"));
  propose->idField()->setText(QStringLiteral(" buch "));
  runTask(propose->submit());
  EXPECT_EQ(shownMessage(), QStringLiteral("Tento identifikátor už existuje"));
  EXPECT_FALSE(propose->isSubmitting());
  EXPECT_EQ(propose->nameField()->text(), QStringLiteral("Buch"));
  const QByteArray body = server.requests().constLast().body;
  // In a multipart body a blank line comes before a field's value and a line break after it, so
  // this matches only if " buch " was sent without its spaces.
  EXPECT_TRUE(body.contains("\r\n\r\nbuch\r\n")) << body.left(400).toStdString();
}

TEST_F(ProposeSheetTest, ClosingTheSheetMidRequestTouchesNothing) {
  makeSheet(false);
  bool release = false;
  ScriptedReply held = reply(201, {{"data", {{"id", "p1"}}}});
  held.readyWhen = [&release] { return release; };
  server.on("POST", QStringLiteral("/api/v2/sounds/propose"), held);
  propose->takeFile(fileOf(100));
  propose->nameField()->setText(QStringLiteral("Buch"));
  propose->emojiField()->setText(QStringLiteral("🥁"));
  QCoro::Task<void> sending = propose->submit();
  // Once the request is recorded, submit is waiting for its answer, which is the moment the sheet
  // has to disappear.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
  delete propose;
  release = true;
  // The task outlives its sheet and must still run to its end when the answer arrives, without
  // using the deleted widget.
  runTask(std::move(sending));
}

TEST_F(ProposeSheetTest, ClosingTheSheetMidRecordingDiscardsIt) {
  makeSheet(false);
  int cancelled = 0;
  recorder_->onCancel = [&cancelled] { ++cancelled; };
  propose->toggleRecording();
  delete propose;
  EXPECT_EQ(cancelled, 1);
}
