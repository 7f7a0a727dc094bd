// The turns of the drawing games: where a payload keeps its picture, strict Base64, the token only
// for the current server's pictures, the history's labels, the draw turn's base picture and
// canvas (with a fake editor; the strip's band against ImageMagick's crop), and the guess and vote
// sheets up to what they send.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "config/api_config.h"
#include "screens/drawing/drawing_canvas.h"
#include "screens/drawing/drawing_screen_env.h"
#include "screens/drawing/drawing_turn_pictures.h"
#include "screens/drawing/drawing_turn_views.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"

namespace drawing_turns_test_detail {

using drawing_test::OtherPlayer;
using drawing_test::runTask;
using drawing_test::waitFor;

const QString kPng = QString::fromLatin1(QByteArray("\x89PNG-bytes").toBase64());

TEST(DrawingTurnPictures, ThePayloadsPictureIsFoundInItsFixedOrder) {
  // The base address is global and decides how relative links are completed. It is set before the
  // table runs and reset at the end so that other tests do not inherit it.
  ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example"));
  struct Case {
    const char* label;
    Json payload;
    // No value means that no embedded picture was found, which is different from a picture of zero
    // bytes.
    std::optional<QByteArray> bytes;
    std::optional<QString> url;
  };
  const std::string png = kPng.toStdString();
  // Bytes and link are looked up separately, so a payload may yield both, one or neither. A broken
  // data address stops the search for bytes even with good Base64 beside it, yet does not stop the
  // search for a link. The last row shows a data address passed over for the next key, whose value
  // is trimmed before the base address is put in front.
  for (const Case& c : {
           Case{"embedded beside a link",
                {{"imageBase64", png}, {"imageUrl", "/media/a.png"}},
                QByteArray("\x89PNG-bytes"),
                QStringLiteral("https://camp.example/media/a.png")},
           Case{"a broken data address ends the embedded search",
                {{"imageDataUrl", "data:image/png;base64,!!!"}, {"imageBase64", png}},
                std::nullopt,
                std::nullopt},
           Case{"... and the link beside it is shown",
                {{"imageDataUrl", "data:image/png;base64,!!!"},
                 {"imageUrl", "https://x.test/b.png"}},
                std::nullopt,
                QStringLiteral("https://x.test/b.png")},
           Case{"a relative address under image is no link",
                {{"image", "/media/creative/1.png"}},
                std::nullopt,
                std::nullopt},
           Case{"a url without its slash inside payload",
                {{"payload", {{"url", "media/c.png"}}}},
                std::nullopt,
                QStringLiteral("https://camp.example/media/c.png")},
           Case{"a data address under a link key is skipped",
                {{"url", "data:image/png;base64,xx"}, {"src", " /media/d.png "}},
                std::nullopt,
                QStringLiteral("https://camp.example/media/d.png")},
       }) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(_drawingBytesFrom(c.payload), c.bytes);
    EXPECT_EQ(_drawingImageUrlFrom(c.payload), c.url);
  }
  // A full address is kept as it is. "/x" and "x" end up the same, so a missing slash is added and
  // an existing one is not doubled.
  EXPECT_EQ(_absoluteImageUrl(QStringLiteral("http://a.test/x")), u"http://a.test/x");
  EXPECT_EQ(_absoluteImageUrl(QStringLiteral("/x")), u"https://camp.example/x");
  EXPECT_EQ(_absoluteImageUrl(QStringLiteral("x")), u"https://camp.example/x");
  ApiConfig::resetForTests();
}

TEST(DrawingTurnPictures, Base64IsStrict) {
  struct Case {
    const char* text;
    std::optional<QByteArray> bytes;
  };
  // "aGk=" is the full form of "hi". Refused are a missing pad, a space or line break, padding in
  // the wrong place, and "-", which belongs to the URL-safe alphabet. Empty text is valid and
  // gives empty bytes, not a failure.
  for (const Case& c :
       {Case{"aGk=", QByteArray("hi")}, Case{"aGk", std::nullopt}, Case{"aG k=", std::nullopt},
        Case{"aGk=\n", std::nullopt}, Case{"a=Gk", std::nullopt}, Case{"aGk-", std::nullopt},
        Case{"", QByteArray()}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(_base64Bytes(QString::fromLatin1(c.text)), c.bytes);
  }
}

TEST(DrawingCanvas, TheCanvasSizeComesFromTheSettings) {
  struct Case {
    const char* settings;
    QSize size;
  };
  // Each side falls back by itself: a width of "800" with no height gives 800 x 1536. Numbers
  // written as text are accepted, and "600.4" becomes 600. Zero, negative and non-numeric values,
  // or a canvas that is not an object, take the default of 2048 x 1536.
  for (const Case& c : {
           Case{R"({})", QSize(2048, 1536)},
           Case{R"({"canvas":"1024"})", QSize(2048, 1536)},
           Case{R"({"canvas":{"width":1024,"height":768}})", QSize(1024, 768)},
           Case{R"({"canvas":{"width":"800"}})", QSize(800, 1536)},
           Case{R"({"canvas":{"width":0,"height":-5}})", QSize(2048, 1536)},
           Case{R"({"canvas":{"width":"abc","height":"600.4"}})", QSize(2048, 600)},
       }) {
    SCOPED_TRACE(c.settings);
    CreativeGame game;
    game.settings = Json::parse(c.settings);
    EXPECT_EQ(_canvasSizeFor(game), c.size);
  }
}

// Adds test pictures, an independent crop to compare with, and ready-made games to the drawing
// environment. Some helpers talk to the server directly and others go through the provider, which
// decides whether the hub already knows the game.
class DrawingTurnsTest : public drawing_test::DrawingScreenEnv {
 protected:
  // A picture with a different colour in each row, so that a band shows where it came from.
  static QImage rows(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      // Red repeats after 256 rows, so green rises by 40 with each repeat to keep rows apart. Row
      // 688 has red 176 and green 80, while row 176 has red 176 and green 0. Blue carries the
      // column, so a sideways shift shows as well.
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(y % 256, (y / 256) * 40, x % 256));
    }
    return image;
  }
  // The same size and colours, whatever the formats and colour spaces the files were read with.
  static bool samePixels(const QImage& a, const QImage& b) {
    // Sizes are compared first because the loops read both pictures at the coordinates of `a`. Two
    // null pictures count as equal, so a caller must rule those out itself.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) return false;
      }
    }
    return true;
  }
  // `rect` of the picture as ImageMagick's `convert -crop` cuts it; null when that fails.
  QImage imageMagickCrop(const QImage& picture, const QRect& rect) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // A missing tool fails the test with a hint instead of skipping it. The function still returns
    // a null picture, as EXPECT does not stop it.
    EXPECT_FALSE(convert.isEmpty()) << "ImageMagick's convert is missing: run scripts/install-deps";
    const QString input = dir.filePath(QStringLiteral("crop-source.png"));
    const QString output = dir.filePath(QStringLiteral("crop.png"));
    if (convert.isEmpty() || !picture.save(input, "PNG")) return {};
    // The file name is reused by each call within a test. Removing the old crop keeps an earlier
    // result from being read as the new one.
    QFile::remove(output);
    QProcess process;
    // The geometry is width x height + x + y: the bottom 80 rows of a 64 x 768 picture are
    // "64x80+0+688". The +repage option drops the page offset that -crop leaves on its result.
    process.start(convert, {input, QStringLiteral("-crop"),
                            QStringLiteral("%1x%2+%3+%4")
                                .arg(rect.width())
                                .arg(rect.height())
                                .arg(rect.x())
                                .arg(rect.y()),
                            QStringLiteral("+repage"), output});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QImage(output);
  }
  // Eva's game with jana invited and joined; Eva drew `first` when given.
  CreativeGame evasGame(OtherPlayer& eva, CreativeGameMode mode, const QImage& first = {}) {
    // Eva creates the game and jana joins over their own API clients, past the provider. A hub
    // that is already open therefore needs games.load before held finds this game.
    const CreativeGame game = runTask(eva.api->createCreativeGame(
        mode, QStringLiteral("Evina"), {7}, _defaultSettingsFor(mode, 4), std::nullopt));
    runTask(client.api->joinCreativeGame(game.id));
    if (!first.isNull())
      runTask(eva.api->submitCreativeGameDrawing(game.id, pictureFile(first),
                                                 QStringLiteral("eva.png"), 1024, 768));
    return game;
  }
  // jana's own relay of two turns, none drawn yet, shown in the hub.
  CreativeGame ownRelayInHub() {
    // Created through the provider, with no invited players. If creation fails, an empty game is
    // returned, so callers check its id before going on.
    const auto created = runTask(games.createDrawingGame({.maxTurns = 2,
                                                          .mode = CreativeGameMode::relay,
                                                          .participantPersonIds = {},
                                                          .prompt = std::nullopt,
                                                          .title = QStringLiteral("Štafeta")}));
    openHub();
    return created ? held(created->id) : CreativeGame{};
  }
  // Returns a copy, or an empty game when the provider's list does not hold that id.
  CreativeGame held(qint64 id) {
    for (const CreativeGame& game : games.games())
      if (game.id == id) return game;
    return {};
  }
  // Drawings, guesses and votes are all posted to this one path, so a count of 0 means that no
  // turn of any kind was sent for the game.
  int turnPosts(qint64 id) {
    return server().countRequests(QStringLiteral("POST"),
                                  QStringLiteral("/api/v2/creative-games/%1/turns").arg(id));
  }
};

TEST_F(DrawingTurnsTest, TheTokenGoesOnlyToTheCurrentServer) {
  devserver::DevServer other;
  ASSERT_TRUE(other.start());
  const QString token = tokens.values().value(QStringLiteral("access_token"));
  // One link names a second running server in full, the other is relative and so resolves to the
  // current one. Both views are given the same token, which leaves the address as the only
  // difference.
  const Json foreign = {
      {"imageUrl", (other.url().toString() + QStringLiteral("/steal.png")).toStdString()}};
  const Json own = {{"imageUrl", "/media/creative/none.png"}};
  auto* a = new DrawingPictureView(foreign, token, {}, window.get());
  auto* b = new DrawingPictureView(own, token, {}, window.get());
  // Waiting for both requests to arrive shows that the foreign picture really is fetched. The
  // empty Authorization header checked below then means a request without the token, not a request
  // that was not made.
  ASSERT_TRUE(waitFor([&] {
    return other.countRequests(QStringLiteral("GET"), QStringLiteral("/steal.png")) == 1;
  }));
  ASSERT_TRUE(waitFor([&] {
    return server().countRequests(QStringLiteral("GET"),
                                  QStringLiteral("/media/creative/none.png")) == 1;
  }));
  EXPECT_TRUE(other.requests().last().header("Authorization").isEmpty());
  const auto& mine = server().requests();
  const auto hit = std::find_if(mine.begin(), mine.end(), [](const auto& r) {
    return r.path == QStringLiteral("/media/creative/none.png");
  });
  ASSERT_NE(hit, mine.end());
  EXPECT_EQ(hit->header("Authorization"), "Bearer " + token.toLatin1());
  // Neither could be shown: the missing picture says so with its address.
  EXPECT_TRUE(waitFor([&] { return a->source() == u"failed" && b->source() == u"failed"; }));
  // The views are children of the window, which lives until TearDown. Deleting them here ends them
  // while the local server `other` still exists.
  delete a;
  delete b;
}

TEST_F(DrawingTurnsTest, TheHistoryNumbersTurnsByPositionAndShowsEachKind) {
  const auto turn = [](qint64 index, const char* type, Json payload) {
    CreativeTurn t;
    t.turnIndex = index;
    t.payloadType = QString::fromLatin1(type);
    t.payload = std::move(payload);
    return t;
  };
  // The indexes 7, 3 and 9 are out of order and have gaps, so labels 1, 2 and 3 can come only from
  // the position in the list. kPng is valid Base64, but its bytes are no complete picture.
  const QList<CreativeTurn> turns = {turn(7, "drawing_v1", {{"imageBase64", kPng.toStdString()}}),
                                     turn(3, "guess_v1", {{"text", ""}}),
                                     turn(9, "vote_v1", Json::object())};
  auto* sheet = new GameDetailSheet(
      CreativeGame{}, std::nullopt,
      [turns]() -> QCoro::Task<QList<CreativeTurn>> { co_return turns; }, window.get());
  ASSERT_TRUE(waitFor([&] { return sheet->state() == u"list"; }));
  EXPECT_EQ(sheet->labels(), QStringList({"Tah 1", "Tah 2", "Tah 3"}));
  const QStringList texts = diary_test::labelTexts(sheet);
  EXPECT_TRUE(
      texts.contains(u"Kresbu nejde zobrazit"));  // the picture does not decode, the guess is empty
  EXPECT_TRUE(texts.contains(u"Hlasování"));
  delete sheet;
}

TEST_F(DrawingTurnsTest, AFirstRelayTurnStartsBlankAndLeavingTheEditorSendsNothing) {
  const CreativeGame game = ownRelayInHub();
  ASSERT_NE(game.id, 0);
  // editorAnswer is still unset, so the fake editor behaves like one that was left. The flow must
  // end without a POST and give the tile's button back.
  runTask(screen->_drawTurn(game));
  EXPECT_EQ(screen->messages(), QStringList({"Začínáš na prázdném plátně"}));
  ASSERT_EQ(editorOpened.size(), 1u);
  EXPECT_EQ(editorOpened[0].base, std::nullopt);
  // This differs from the 2048 x 1536 used for empty settings, so the size is not the fallback.
  EXPECT_EQ(editorOpened[0].size, QSize(1024, 768));
  EXPECT_EQ(editorOpened[0].fileName, QStringLiteral("creative_game_%1_turn.jpg").arg(game.id));
  EXPECT_EQ(turnPosts(game.id), 0);
  EXPECT_TRUE(screen->actionOf(game.id)->isEnabled());

  // Finishing sends the export with the canvas size.
  editorAnswer = DrawingEditorResult{pictureFile(), QStringLiteral("creative_game_turn.jpg")};
  runTask(screen->_drawTurn(game));
  EXPECT_EQ(screen->messages().last(), u"Tah byl odeslán");
  const QString turns = QStringLiteral("/api/v2/creative-games/%1/turns").arg(game.id);
  Json body;
  // There is no break, so the last matching POST wins. With no match the body stays null and the
  // is_object check stops the test.
  for (const auto& request : server().requests()) {
    if (request.method == QStringLiteral("POST") && request.path == turns)
      body = request.json().value_or(Json());
  }
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body["payload"]["canvasWidth"], 1024);
  EXPECT_EQ(body["payload"]["canvasHeight"], 768);
}

TEST_F(DrawingTurnsTest, DrawTappedWhileTheBaseLoadsDoesNothing) {
  const CreativeGame game = ownRelayInHub();
  ASSERT_NE(game.id, 0);
  const QString turns = QStringLiteral("/api/v2/creative-games/%1/turns").arg(game.id);
  // The first request on this path is the read of the earlier turns, before any editor opens.
  // Holding it keeps the first tap in its loading phase, with the button disabled.
  server().holdAnswers(turns);
  screen->actionOf(game.id)->click();
  ASSERT_TRUE(waitFor([&] { return server().heldCount() == 1; }));
  EXPECT_FALSE(screen->actionOf(game.id)->isEnabled());
  // Returns although the first answer is still held, so the second call is turned away before it
  // asks the server for anything. The single GET counted below confirms this.
  runTask(screen->_drawTurn(game));
  server().releaseHeld();
  // The second tap's flow has ended already; the first one opens the one editor.
  ASSERT_TRUE(waitFor([&] { return editorOpened.size() == 1; }));
  EXPECT_EQ(server().countRequests(QStringLiteral("GET"), turns), 1);
  EXPECT_EQ(editorOpened.size(), 1u);
}

TEST_F(DrawingTurnsTest, ATelephoneBaseThatIsAGuessHasNoImage) {
  OtherPlayer eva(client, 8);
  const CreativeGame created = runTask(eva.api->createCreativeGame(
      CreativeGameMode::telephone, QStringLiteral("Pošta"), {7, 9},
      _defaultSettingsFor(CreativeGameMode::telephone, 4), std::nullopt));
  runTask(client.api->joinCreativeGame(created.id));
  // The order of the calls builds the case: Eva's drawing comes first and jana's guess after it.
  // The latest turn is then text, and although a picture exists further back it is not used as the
  // base.
  runTask(eva.api->submitCreativeGameDrawing(created.id, pictureFile(), QStringLiteral("e.png"),
                                             1024, 768));
  runTask(client.api->submitCreativeGameGuess(created.id, QStringLiteral("slunce")));
  // Person 9 never joins; for the base it does not matter who is on turn.
  openHub();
  runTask(screen->_drawTurn(held(created.id)));
  EXPECT_EQ(screen->messages(), QStringList({"Předchozí tah nemá obrázek pro podklad"}));
  ASSERT_EQ(editorOpened.size(), 1u);
  EXPECT_EQ(editorOpened[0].base, std::nullopt);
}

TEST_F(DrawingTurnsTest, AStripBaseKeepsOnlyTheBottomBandOnWhite) {
  OtherPlayer eva(client, 8);
  struct Case {
    int height;
    int band;  // 0: the whole picture is the base
  };
  // The three heights cover a band of 80 rows, a band of 60 rows, and a picture only 60 rows high
  // that is kept whole.
  for (const Case& c : {Case{768, 80}, Case{200, 60}, Case{60, 0}}) {
    SCOPED_TRACE(c.height);
    const QImage source = rows(64, c.height);
    const CreativeGame game = evasGame(eva, CreativeGameMode::strip, source);
    // The openings of the previous round would otherwise still be counted, and index 0 would be
    // the wrong one.
    editorOpened.clear();
    // The hub is opened in the first round only. The forced load after it brings in the game
    // created in the current round.
    if (!screen) openHub();
    runTask(games.load(true));
    runTask(screen->_drawTurn(held(game.id)));
    EXPECT_EQ(screen->messages().last(), u"Podklad byl načten");
    ASSERT_EQ(editorOpened.size(), 1u);
    ASSERT_TRUE(editorOpened[0].base);
    const QImage base(*editorOpened[0].base);
    ASSERT_EQ(base.size(), source.size());
    // Turns the marker 0 into the full height. For 768 rows the kept part then starts at row 688;
    // for 60 rows it starts at row 0.
    const int band = c.band == 0 ? c.height : c.band;
    // The file name tells whether a new base was composed or the whole picture was used.
    EXPECT_EQ(editorOpened[0].base->contains(u"strip_base_"), c.band != 0);
    // The band is ImageMagick's crop of the source's bottom rows; above it all is white.
    const QImage ours = base.convertToFormat(QImage::Format_RGB32);
    const QRect rowsKept(0, c.height - band, source.width(), band);
    const QImage crop = imageMagickCrop(source, rowsKept);
    // Without this check a failed crop could not be told apart from a wrong band.
    ASSERT_FALSE(crop.isNull());
    EXPECT_TRUE(samePixels(ours.copy(rowsKept), crop));
    // When the whole picture is kept there are no rows above the band, so there is nothing to
    // compare with white.
    if (band < c.height) {
      QImage white(source.width(), c.height - band, QImage::Format_RGB32);
      white.fill(Qt::white);
      EXPECT_TRUE(samePixels(ours.copy(0, 0, source.width(), c.height - band), white));
    }
  }
}

TEST_F(DrawingTurnsTest, AGuessOfBlanksNeitherClosesNorSendsAndIsSentTrimmed) {
  auto* sheet = new GuessSheet(std::nullopt, std::nullopt, std::nullopt);
  auto answer = showModalBottomSheet(window.get(), sheet);
  sheet->field()->setPlainText(QStringLiteral("   "));
  sheet->submitButton()->click();
  // Lets a closing sheet finish its work first; otherwise the overlay could still be there just
  // because its events had not run.
  QApplication::processEvents();
  EXPECT_TRUE(overlay());
  EXPECT_EQ(sheet->picture()->source(), u"missing");
  // Enter submits too; Shift+Enter only starts a line.
  sheet->field()->setPlainText(QStringLiteral("  pes"));
  // setPlainText leaves the cursor at the start, so it is moved to the end for the line break to
  // land behind the word.
  sheet->field()->moveCursor(QTextCursor::End);
  QTest::keyClick(sheet->field(), Qt::Key_Return, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_TRUE(overlay());
  EXPECT_EQ(sheet->field()->toPlainText(), u"  pes\n");
  // The text is now "  pes", a line break and two more blanks. The result "pes" shows that
  // trimming covers both ends and the line break too.
  sheet->field()->insertPlainText(QStringLiteral("  "));
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  const std::optional<QVariant> value = runTask(std::move(answer));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->toString(), u"pes");
}

TEST_F(DrawingTurnsTest, TheGuessSheetShowsTheEmbeddedPictureBeforeALink) {
  OtherPlayer eva(client, 8);
  const CreativeGame game = evasGame(eva, CreativeGameMode::pictionary);
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  {
    // The buffer lives in its own block so that it is closed before the bytes are encoded below.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
  }
  const QString turns = QStringLiteral("/api/v2/creative-games/%1/turns").arg(game.id);
  const Json base = {
      {"id", 1},
      {"actionType", "draw"},
      {"payloadType", "drawing_v1"},
      {"payload",
       {{"imageBase64", png.toBase64().toStdString()}, {"imageUrl", "/media/creative/other.png"}}}};
  // The game is real, but the answer to the next read of its turns is scripted, because the
  // payload needs a picture and a link side by side. It has to be set before the guess flow
  // starts.
  server().scriptNext(
      devserver::Method::Get, turns,
      devserver::ScriptedAnswer{
          .body = QByteArray::fromStdString(
              Json{{"data", {{"turns", Json::array({base})}, {"baseTurn", base}}}}.dump())});
  openHub();
  auto guessing = screen->_guessTurn(held(game.id));
  ASSERT_TRUE(waitFor([&] { return overlay() && overlay()->findChild<GuessSheet*>(); }));
  auto* sheet = overlay()->findChild<GuessSheet*>();
  EXPECT_TRUE(waitFor([&] { return sheet->field()->hasFocus(); }));
  EXPECT_EQ(sheet->picture()->source(), u"bytes");
  // The source "bytes" says which picture is shown; this count adds that the link was not even
  // requested.
  EXPECT_EQ(
      server().countRequests(QStringLiteral("GET"), QStringLiteral("/media/creative/other.png")),
      0);
  sheet->field()->setPlainText(QStringLiteral(" liška "));
  sheet->submitButton()->click();
  runTask(std::move(guessing));
  const auto& requests = server().requests();
  // Searches from the newest request backwards, so the POST found is the one this sheet just sent.
  // Its text has lost the blanks around it.
  const auto post = std::find_if(requests.rbegin(), requests.rend(), [&](const auto& r) {
    return r.method == QStringLiteral("POST") && r.path == turns;
  });
  ASSERT_NE(post, requests.rend());
  EXPECT_EQ(post->json().value_or(Json())["payload"], Json({{"text", "liška"}}));
}

TEST_F(DrawingTurnsTest, TheVoteOffersTheDrawingsOnlyAndLeavesOutAMissingPerson) {
  OtherPlayer eva(client, 8);
  const CreativeGame game = evasGame(eva, CreativeGameMode::challenge);
  const QString turns = QStringLiteral("/api/v2/creative-games/%1/turns").arg(game.id);
  // Turn 31 is a drawing without a person, 32 is a vote and 33 is a drawing by person 8. The vote
  // is filtered out, which leaves two cards, with 31 at position 0.
  const Json list = Json::array({
      Json{{"id", 31}, {"actionType", "draw"}, {"payload", Json::object()}},
      Json{{"id", 32}, {"actionType", "vote"}, {"personId", 8}},
      Json{{"id", 33}, {"actionType", "draw"}, {"personId", 8}, {"payload", Json::object()}},
  });
  server().scriptNext(devserver::Method::Get, turns,
                      devserver::ScriptedAnswer{.body = QByteArray::fromStdString(
                                                    Json{{"data", {{"turns", list}}}}.dump())});
  openHub();
  CreativeGame shown = held(game.id);
  // The copy handed to the flow gets two entries for person 8. The blank name is skipped in favour
  // of "Eva", and a turn without a person gets an empty name instead of a placeholder.
  shown.participants = {CreativeGameParticipant{8, QStringLiteral("  "), 0, std::nullopt},
                        CreativeGameParticipant{8, QStringLiteral("Eva"), 1, std::nullopt}};
  auto voting = screen->_voteTurn(shown);
  ASSERT_TRUE(waitFor([&] { return overlay() && overlay()->findChild<VoteSheet*>(); }));
  auto* sheet = overlay()->findChild<VoteSheet*>();
  ASSERT_EQ(sheet->cards().size(), 2);
  EXPECT_EQ(sheet->_playerName(8), u"Eva");
  EXPECT_EQ(sheet->_playerName(std::nullopt), u"");
  EXPECT_FALSE(sheet->voteButton()->isEnabled());
  // Position 0 stands for turn 31, and the POST must carry that id rather than the position. Until
  // a card is selected the vote button stays disabled.
  sheet->select(0);
  EXPECT_TRUE(sheet->voteButton()->isEnabled());
  // The chosen card's border grows to 2.5 px in the primary colour; the other keeps 1 px.
  const QString primary = Theme::instance().colors().primary.name();
  EXPECT_TRUE(waitFor([&] {
    return sheet->cards()[0]->styleSheet().contains(QStringLiteral("2.50px solid ") + primary);
  })) << sheet->cards()[0]->styleSheet().toStdString();
  EXPECT_TRUE(sheet->cards()[1]->styleSheet().contains(u"1.00px"));
  sheet->voteButton()->click();
  runTask(std::move(voting));
  const auto& requests = server().requests();
  const auto post = std::find_if(requests.rbegin(), requests.rend(), [&](const auto& r) {
    return r.method == QStringLiteral("POST") && r.path == turns;
  });
  ASSERT_NE(post, requests.rend());
  EXPECT_EQ(post->json().value_or(Json())["payload"], Json({{"votedTurnId", 31}}));
  // It was not this player's turn: the referee refused, and the hub says so.
  EXPECT_EQ(screen->messages().last(), u"Hlas se nepodařilo odeslat");
  EXPECT_EQ(screen->gamesState(), u"list");
}

TEST_F(DrawingTurnsTest, ClosingTheVoteSheetSendsNothing) {
  OtherPlayer eva(client, 8);
  const CreativeGame game = evasGame(eva, CreativeGameMode::challenge);
  openHub();
  auto voting = screen->_voteTurn(held(game.id));
  ASSERT_TRUE(waitFor([&] { return overlay() && overlay()->findChild<VoteSheet*>(); }));
  // The close button is found by its object name, so the check does not depend on the language.
  auto* close = overlay()->findChild<QAbstractButton*>(QStringLiteral("drawingSheetClose"));
  ASSERT_TRUE(close);
  close->click();
  // The flow must also end when the sheet returns no choice. Eva drew nothing in this game, so a
  // count of 0 covers both players.
  runTask(std::move(voting));
  EXPECT_EQ(turnPosts(game.id), 0);
}

}  // namespace drawing_turns_test_detail
