/*
 * Exercises the drawing editor at every level: writing the exported picture to disk, choosing its
 * texts and settings, picking stickers, and driving the complete screen inside an AppNavigator.
 * The screen tests share a fixture that pushes the editor and keeps the task waiting for its
 * result, which a test takes once or leaves to teardown. Gestures are sent to the canvas as mouse,
 * wheel and key events at positions worked out from where the picture lies on it, then compared
 * with crop frames and strokes stored as fractions of the picture. The language is shared state
 * across tests: most expectations are Czech, so a test that switches it sets Czech again at the
 * end.
 */
#include "screens/attachments/drawing_editor_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <chrono>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "platform/files/private_dirs.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/widget_test_support.h"
#include "widgets/image_editor/image_editor_view.h"

namespace {

using image_editor::Layer;
using image_editor::LayerKind;
using image_editor::PaintMode;
using testing_support::runTask;
using testing_support::waitFor;
using widget_test::sendMouse;

QByteArray jpegBytes() { return image_editor::ImageDocument::blank({20, 20}).exportJpeg(); }

// With the clock fixed at 14 March 2025, 09:05:07, the unnamed export must be called
// kresba_20250314_090507.jpg. Both saves fall in that same second, so they get the same path and
// the second replaces the first.
TEST(SaveDrawingEditorImageTest, WritesIntoTheExportFolderUnderTheTimeOrTheGivenName) {
  QTemporaryDir temp;
  const QString dir = temp.filePath(QStringLiteral("a/b"));  // missing parents are made
  FixedClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)));
  Clock::install(&clock);
  const std::optional<DrawingEditorResult> first =
      saveDrawingEditorImage(QByteArray("first"), dir, std::nullopt);
  const std::optional<DrawingEditorResult> second =
      saveDrawingEditorImage(QByteArray("second"), dir, std::nullopt);
  // Uninstalled before the first ASSERT, because a failed ASSERT returns at once and would leave
  // the global clock pointing at a local object that is gone.
  Clock::install(nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->path, dir + QStringLiteral("/drawing_exports/kresba_20250314_090507.jpg"));
  EXPECT_EQ(first->fileName, QStringLiteral("kresba_20250314_090507.jpg"));
  QFile written(second->path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("second"));  // the same second: replaced
  // A single file proves that the second save did not get a name of its own beside the first.
  EXPECT_EQ(QDir(dir + QStringLiteral("/drawing_exports")).entryList(QDir::Files).size(), 1);

  // A name with a folder part stays inside the export folder; the upload keeps the name given.
  const std::optional<DrawingEditorResult> outside =
      saveDrawingEditorImage(jpegBytes(), dir, QStringLiteral("../../x.png"));
  ASSERT_TRUE(outside);
  // Joined to the export folder as it stands, the name would climb out:
  // a/b/drawing_exports/../../x.png is a/x.png. The path must stay in the export folder while
  // fileName still carries the text exactly as given.
  EXPECT_EQ(QFileInfo(outside->path).absolutePath(), dir + QStringLiteral("/drawing_exports"));
  EXPECT_EQ(outside->fileName, QStringLiteral("../../x.png"));
  // The given name ends in .png but the bytes are a JPEG, and the reader reports what the content
  // is. The name does not change the encoding.
  EXPECT_EQ(QImageReader(outside->path).format(), QByteArray("jpeg"));
}

// The base folder handed over is an ordinary file, so no directory can be created beneath it. The
// save has to report that with an empty optional.
TEST(SaveDrawingEditorImageTest, AFolderThatCannotBeMadeGivesNothing) {
  QTemporaryDir temp;
  QFile blocker(temp.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(saveDrawingEditorImage(jpegBytes(), blocker.fileName(), std::nullopt));
}

TEST(DrawingEditorI18nTest, EnglishUnderTheEnglishLocalisationCzechOtherwise) {
  struct Row {
    // A pointer to member lets each row name the text it checks, so one loop reads every listed
    // field from whichever set of texts was built.
    QString image_editor::ImageEditorI18n::*field;
    const char* cs;
    const char* en;
  };
  using T = image_editor::ImageEditorI18n;
  // Undo and back share the Czech word but differ in English, so a mix-up of those two fields
  // shows only in the English pass. The initializing text is the same in both languages.
  const std::vector<Row> rows{
      {&T::layerRotateScale, "Otočit a změnit velikost", "Rotate and scale"},
      {&T::paintZoom, "Přiblížení", "Zoom"},
      {&T::paintDashDotLine, "Čerchovaná čára", "Dash-dot line"},
      {&T::paintPixelate, "Pixelovat", "Pixelate"},
      {&T::paintChangeOpacity, "Změnit průhlednost", "Change opacity"},
      {&T::undo, "Zpět", "Undo"},
      {&T::back, "Zpět", "Back"},
      {&T::redo, "Vpřed", "Redo"},
      {&T::textHint, "Zadejte text", "Enter text"},
      {&T::cropReset, "Obnovit", "Reset"},
      {&T::filterNone, "Bez filtru", "No filter"},
      {&T::emojiRecent, "Nedávné", "Recent"},
      {&T::stickersTool, "Nálepky", "Stickers"},
      {&T::waiting, "Chvilku strpení...", "Please wait..."},
      {&T::applying, "Používám změny", "Applying changes"},
      {&T::closeTitle, "Zavřít editor obrázku?", "Close image editor?"},
      {&T::closeMessage, "Opravdu chcete editor zavřít? Neuložené změny se zahodí.",
       "Are you sure you want to close the editor? Unsaved changes will be discarded."},
      {&T::initializing, "Initialize Editor", "Initialize Editor"},
  };
  // German stands for a language without texts of its own: only "en" selects the English column,
  // so "de" must give the Czech one.
  for (const char* locale : {"en", "cs", "de"}) {
    AppLocalizations::setLocale(QString::fromLatin1(locale));
    const bool english = QByteArray(locale) == "en";
    const T texts = buildDrawingEditorI18n(nullptr);
    for (const Row& row : rows)
      EXPECT_EQ(texts.*row.field, QString::fromUtf8(english ? row.en : row.cs)) << locale;
    EXPECT_EQ(texts.tuneSliders.value(8),
              english ? QStringLiteral("Luminance") : QStringLiteral("Světlost"));
    EXPECT_EQ(texts.emojiCategories.value(0),
              english ? QStringLiteral("Smileys & People") : QStringLiteral("Smajlíci a lidé"));
    // The presets keep their names in both languages.
    EXPECT_EQ(texts.filterNames.size(), 42);
    EXPECT_EQ(texts.filterNames.first(), QStringLiteral("AddictiveBlue"));
    EXPECT_EQ(texts.filterNames.last(), QStringLiteral("X-Pro II"));
  }
  // The locale outlives the test, and others here look up Czech wording such as the dialog's close
  // button, so Czech is set again.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

// Order matters as much as content here: paint must come first among the tools, the eraser last
// among the paint modes, and the ratio labels are joined into one string so that a swapped pair
// fails as well as a missing one.
TEST(DrawingEditorConfigsTest, OffersTheToolsModesAndRatiosInOrder) {
  const image_editor::ImageEditorConfigs configs = buildDrawingEditorConfigs(nullptr);
  EXPECT_EQ(configs.tools.size(), 8u);
  EXPECT_EQ(configs.tools.front(), image_editor::EditorTool::paint);
  EXPECT_EQ(configs.paintModes.size(), 13u);
  EXPECT_EQ(configs.paintModes.back(), image_editor::PaintMode::eraser);
  EXPECT_EQ(configs.initialPaintMode, image_editor::PaintMode::freeStyle);
  QStringList ratios;
  for (const auto& r : configs.aspectRatios) ratios << r.label;
  EXPECT_EQ(ratios.join(','), QStringLiteral("Free,Original,1*1,4*3,3*4,16*9,9*16"));
  EXPECT_EQ(configs.historyLimit, 1000);
  EXPECT_EQ(configs.jpegQuality, 95);
}

// A pick that answers after the event loop turned, so the panel can close before it ends.
QCoro::Task<std::optional<PickedMedia>> answerLater(std::optional<PickedMedia> answer) {
  // The suspension is the point: the caller gets control back while the pick is still open, which
  // gives a test time to destroy the sheet before the answer comes.
  co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  co_return answer;
}

DrawingEditorStickerSheet::PickImage laterPick(std::optional<PickedMedia> answer) {
  // The lambda is not a coroutine itself. It passes its copy to answerLater, whose by-value
  // parameter lives in the coroutine frame, so a started pick can finish even after the sheet
  // holding this callback is deleted.
  return [answer] { return answerLater(answer); };
}

TEST(DrawingEditorStickerSheetTest, ShowsTheGalleryRowAndTheEightStickers) {
  std::vector<Layer> added;
  DrawingEditorStickerSheet sheet([&](Layer l) { added.push_back(l); }, nullptr,
                                  laterPick(std::nullopt));
  sheet.show();
  EXPECT_TRUE(sheet.findChild<QToolButton*>("stickerGalleryRow")
                  ->text()
                  .startsWith(QStringLiteral(
                      "Přidat obrázek z galerie\nVložit ho jako vrstvu do obrázku")));
  EXPECT_EQ(sheet.findChild<QLabel*>("stickerHeading")->text(), QStringLiteral("Základní nálepky"));
  const QStringList colours{"#e91e63", "#ffb300", "#2e7d32", "#d32f2f",
                            "#f57c00", "#1565c0", "#ffa000", "#7b1fa2"};
  // Tiles are found by object name, stickerTile0 to stickerTile7, and each one's colour is
  // compared with the entry at the same index, so the order of the stickers is checked too.
  for (int i = 0; i < 8; ++i) {
    auto* tile = sheet.findChild<QToolButton*>(QStringLiteral("stickerTile%1").arg(i));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->property("stickerColor").value<QColor>().name(), colours[i]);
    EXPECT_EQ(tile->iconSize(), QSize(42, 42));
    EXPECT_LE(tile->width(), 88);
  }
  // A click reaches the test through the callback given to the constructor: tile 0 must hand over
  // one sticker layer, 140 wide, whose text is the symbol's name.
  sheet.findChild<QToolButton*>("stickerTile0")->click();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].kind, LayerKind::sticker);
  EXPECT_EQ(added[0].text, QStringLiteral("favorite"));
  EXPECT_EQ(added[0].width, 140);
}

TEST(DrawingEditorStickerSheetTest, APickedImageBecomesACoveringLayerACancelOrALateOneNothing) {
  QTemporaryDir dir;
  QImage picture(300, 100, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QString path = dir.filePath(QStringLiteral("pick.png"));
  ASSERT_TRUE(picture.save(path));
  std::vector<Layer> added;
  auto add = [&](Layer l) { added.push_back(l); };

  // A cancelled pick arrives as an empty optional and must not reach the callback.
  DrawingEditorStickerSheet cancelled(add, nullptr, laterPick(std::nullopt));
  cancelled.show();
  runTask(cancelled.pickImageSticker());
  EXPECT_TRUE(added.empty());

  // Allocated on the heap, unlike the other two sheets, because the test has to destroy it in the
  // middle of the pick.
  auto* late =
      new DrawingEditorStickerSheet(add, nullptr, laterPick(PickedMedia{path, "pick.png"}));
  late->show();
  // A QCoro task starts running when it is called, so the pick is already waiting on its timer
  // when the sheet is deleted on the next line. Once resumed, it must neither touch the sheet nor
  // add a layer.
  QCoro::Task<> pending = late->pickImageSticker();
  delete late;  // the panel closed during the pick
  runTask(std::move(pending));
  EXPECT_TRUE(added.empty());

  DrawingEditorStickerSheet shown(add, nullptr, laterPick(PickedMedia{path, "pick.png"}));
  shown.show();
  runTask(shown.pickImageSticker());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].kind, LayerKind::image);
  // The layer is 260 wide although the file is 300 by 100. The width is only how large it is
  // placed: the picture below keeps all its pixels, and exportPath points to the picked file.
  EXPECT_EQ(added[0].width, 260);
  EXPECT_EQ(added[0].cornerRadius, 8);
  EXPECT_EQ(added[0].exportPath, path);
  EXPECT_EQ(added[0].picture.size(), QSize(300, 100));
}

// Holds a navigator of 800 by 600 with a plain page at the bottom, so the editor is the second
// page and popping it leaves something to return to.
class DrawingEditorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    navigator.resize(800, 600);
    navigator.push(new QWidget);
    navigator.show();
  }
  // Opens the editor on the given picture, or on a blank 64 by 48 canvas without one. The waiting
  // task goes into awaited, and events are processed once so that the page is in place before a
  // test looks for its controls. The navigator owns the page; the returned pointer is valid only
  // while the page is open.
  DrawingEditorScreen* pushEditor(std::optional<QString> image = std::nullopt) {
    auto* screen = new DrawingEditorScreen(std::move(image), std::nullopt, QSize(64, 48));
    awaited = pushForResult<DrawingEditorResult>(&navigator, screen);
    QCoreApplication::processEvents();
    return screen;
  }
  std::optional<DrawingEditorResult> result() {
    // The task is moved out and the optional emptied before waiting, so teardown does not wait for
    // the same task again. Call this at most once for each pushEditor, since it dereferences
    // awaited without a check.
    QCoro::Task<std::optional<DrawingEditorResult>> task = std::move(*awaited);
    awaited.reset();
    return runTask(std::move(task));
  }
  // A page still open at the end leaves here, and its waiter, resumed from the event loop, ends.
  void TearDown() override {
    navigator.setPages({});
    if (awaited) result();
  }

  AppNavigator navigator;
  // Empty until an editor is pushed and again once its result is taken; teardown uses that to tell
  // whether a waiter is left.
  std::optional<QCoro::Task<std::optional<DrawingEditorResult>>> awaited;
};

TEST_F(DrawingEditorScreenTest, DoneWritesTheExportAndReturnsIt) {
  DrawingEditorScreen* screen = pushEditor();
  screen->findChild<QToolButton*>("imageEditorDone")->click();
  const std::optional<DrawingEditorResult> drawn = result();
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(drawn->fileName.startsWith(QStringLiteral("kresba_")));
  // The export has the size of the blank canvas passed by pushEditor, not the size at which it was
  // shown on screen.
  EXPECT_EQ(QImageReader(drawn->path).size(), QSize(64, 48));
  // The export does not go into a QTemporaryDir, so the test deletes it itself.
  QFile::remove(drawn->path);
}

TEST_F(DrawingEditorScreenTest, LeavingUnchangedReturnsNone) {
  pushEditor();
  // With nothing changed the page leaves at once, without a question, and the waiter gets an empty
  // result.
  EXPECT_TRUE(navigator.maybePop());
  EXPECT_FALSE(result());
}

TEST_F(DrawingEditorScreenTest, UnsavedChangesAskBeforeEveryBackAction) {
  DrawingEditorScreen* screen = pushEditor();
  Layer sticker;
  sticker.kind = LayerKind::sticker;
  sticker.text = QStringLiteral("star");
  // Adding a layer is enough to make the document count as changed, which is what turns the next
  // back action into a question.
  screen->editor()->addLayer(sticker);
  // Escape and the mouse's back button come to maybePop; the page's back control too.
  EXPECT_FALSE(navigator.maybePop());
  // maybePop refuses straight away, while the dialog may appear only after the event loop has run,
  // hence the wait.
  ASSERT_TRUE(waitFor([&] { return navigator.findChild<DialogOverlay*>() != nullptr; }));
  auto* dialog = navigator.findChild<DialogOverlay*>();
  EXPECT_EQ(dialog->title(), QStringLiteral("Zavřít editor obrázku?"));
  // A second back action while the question is open must neither close the page nor stack another
  // dialog on the first.
  screen->findChild<BackButton*>()->click();
  EXPECT_EQ(navigator.topPage(), screen);
  EXPECT_EQ(navigator.findChildren<DialogOverlay*>().size(), 1);  // asked once
  // The dialog's buttons are told apart by their Czech caption, so this lookup depends on the
  // locale being Czech.
  QPushButton* close = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Zavřít")) close = b;
  ASSERT_TRUE(close);
  close->click();
  EXPECT_FALSE(result());
}

// finish is called directly on a page pushed over the first editor. The task is started, the page
// is popped and destroyed, and only then is the task run to its end, so anything it still needs
// must not belong to the page.
TEST_F(DrawingEditorScreenTest, ThePageClosedDuringTheWriteStillWritesAndIsNotTouched) {
  QTemporaryDir temp;
  DrawingEditorScreen* screen = pushEditor();
  auto* named = new DrawingEditorScreen(std::nullopt, QStringLiteral("closed_during_write.jpg"));
  navigator.push(named);
  QCoro::Task<> writing = named->finish(jpegBytes());
  navigator.popWith({});  // the page leaves and is deleted while the file is written
  // Objects passed to deleteLater are not destroyed by a plain processEvents at this level, so the
  // deferred deletions are sent explicitly. Without this the page could still be alive when the
  // write resumes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  runTask(std::move(writing));
  // In the application's private folder, not in the shared temporary one.
  const QString path = privateScratchPath(QStringLiteral("drawings")) +
                       QStringLiteral("/drawing_exports/closed_during_write.jpg");
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/drawing_exports")));
  QFile::remove(path);
  EXPECT_EQ(navigator.topPage(), screen);
}

TEST_F(DrawingEditorScreenTest, ADamagedPictureShowsAClearErrorAndCannotFinish) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("broken.jpg"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("broken");
  // Closing flushes the six bytes to disk before the editor opens the path; they are not an image
  // in any format.
  file.close();
  DrawingEditorScreen* screen = pushEditor(path);
  EXPECT_FALSE(screen->editor()->openError().isEmpty());
  EXPECT_TRUE(screen->findChild<QLabel*>("imageEditorStatus")->isVisible());
  EXPECT_FALSE(screen->findChild<QToolButton*>("imageEditorDone")->isEnabled());
}

TEST_F(DrawingEditorScreenTest, EveryToolHasAnAccessibleNameAndTakesFocus) {
  DrawingEditorScreen* screen = pushEditor();
  // Covers whatever tool buttons the screen has at that moment, so a new button without an
  // accessible name or out of reach of the keyboard fails here with its object name in the
  // message.
  for (QToolButton* button : screen->findChildren<QToolButton*>()) {
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    EXPECT_NE(button->focusPolicy(), Qt::NoFocus);
  }
  screen->editor()->openTool(image_editor::EditorTool::stickers);
  // The sticker panel may open only after events have run. Clicking a tile in it then has to reach
  // the document as a layer, which shows that the panel and the editor are connected.
  ASSERT_TRUE(waitFor([&] { return screen->editor()->stickerPanel() != nullptr; }));
  screen->editor()->stickerPanel()->findChild<QToolButton*>("stickerTile1")->click();
  ASSERT_EQ(screen->editor()->document()->layers().size(), 1u);
  EXPECT_EQ(screen->editor()->document()->layers()[0].width, 140);
}

// The editor in a window the size of the user's: every tool's row fits it, so the window neither
// grows while the editor is open nor stays grown after it closes.
TEST(DrawingEditorWindowTest, EveryToolFitsTheWindowAndTheWindowKeepsItsSize) {
  for (const int width : {480, 1280}) {
    SCOPED_TRACE(width);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the navigator gets the whole window, so the width measured is the width the
    // editor really has.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new AppNavigator(&window);
    layout->addWidget(navigator);
    navigator->push(new QWidget);
    window.resize(width, 800);
    window.show();
    // The size is recorded only once the window is on screen, since showing it may still adjust
    // the geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();

    auto* screen = new DrawingEditorScreen(std::nullopt, std::nullopt, QSize(64, 48));
    navigator->push(screen);
    QCoreApplication::processEvents();
    for (const image_editor::EditorTool tool : buildDrawingEditorConfigs(screen).tools) {
      SCOPED_TRACE(static_cast<int>(tool));
      if (tool == image_editor::EditorTool::stickers) continue;  // a sheet over the editor
      screen->editor()->openTool(tool);
      QCoreApplication::processEvents();
      // Checked against 480 in the wide window too: a tool row needing 600 would fit into 1280
      // without changing its size, and only the size hint would give it away.
      EXPECT_LE(window.minimumSizeHint().width(), 480);
      EXPECT_EQ(window.size(), before);
      // Every control on screen lies inside the window: "Hotovo" and the tool's back and done too.
      for (QToolButton* b : screen->findChildren<QToolButton*>()) {
        // Hidden buttons are skipped because their geometry says nothing about what the user sees.
        if (!b->isVisible()) continue;
        EXPECT_TRUE(window.rect().contains(QRect(b->mapTo(&window, QPoint()), b->size())))
            << b->text().toStdString();
      }
      screen->editor()->closeTool();
    }
    // Opening and closing the tools must not count as a change, otherwise this would ask a
    // question and return false.
    EXPECT_TRUE(navigator->maybePop());
    // The editor is really destroyed before the last comparison, so the size is also checked after
    // its layout demands are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), before);
  }
}

TEST_F(DrawingEditorScreenTest, TheOpenToolAndThePaintModeShowAsChecked) {
  DrawingEditorScreen* screen = pushEditor();
  // Tool buttons are named after the numeric value of their enum entry, so the lookup follows the
  // enum and not the order on screen.
  auto toolButton = [screen](image_editor::EditorTool tool) {
    return screen->findChild<QToolButton*>(
        QStringLiteral("imageEditorTool%1").arg(static_cast<int>(tool)));
  };
  // Returns the names of all checked tool buttons. Comparing the complete list shows both that the
  // right one is checked and that the previous one was released.
  auto checkedTools = [screen] {
    QStringList names;
    for (QToolButton* b : screen->findChildren<QToolButton*>()) {
      if (b->objectName().startsWith(QStringLiteral("imageEditorTool")) && b->isChecked())
        names << b->objectName();
    }
    return names;
  };
  EXPECT_TRUE(checkedTools().isEmpty());
  toolButton(image_editor::EditorTool::text)->click();
  EXPECT_EQ(screen->editor()->activeTool(), image_editor::EditorTool::text);
  EXPECT_EQ(checkedTools(), QStringList{toolButton(image_editor::EditorTool::text)->objectName()});
  toolButton(image_editor::EditorTool::paint)->click();
  EXPECT_EQ(checkedTools(), QStringList{toolButton(image_editor::EditorTool::paint)->objectName()});

  // The paint modes: one checked, the one in use.
  auto* arrow = screen->findChild<QToolButton*>(
      QStringLiteral("imageEditorPaintMode%1").arg(static_cast<int>(PaintMode::arrow)));
  auto* freeStyle = screen->findChild<QToolButton*>(
      QStringLiteral("imageEditorPaintMode%1").arg(static_cast<int>(PaintMode::freeStyle)));
  ASSERT_TRUE(arrow && freeStyle);
  // Freestyle is the configured initial mode, so it is checked before anything is clicked;
  // choosing the arrow must then take the mark away from it.
  EXPECT_TRUE(freeStyle->isChecked());
  arrow->click();
  EXPECT_EQ(screen->editor()->paintMode(), PaintMode::arrow);
  EXPECT_TRUE(arrow->isChecked());
  EXPECT_FALSE(freeStyle->isChecked());

  screen->editor()->closeTool();
  EXPECT_TRUE(checkedTools().isEmpty());
}

TEST_F(DrawingEditorScreenTest, EditingATextLayerChangesItInsteadOfAddingOne) {
  DrawingEditorScreen* screen = pushEditor();
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::text);
  auto* input = screen->findChild<QLineEdit*>("imageEditorTextInput");
  input->setText(QStringLiteral("Ahoj"));
  editor->applyTool();
  ASSERT_EQ(editor->document()->layers().size(), 1u);
  // A newly added text layer stays selected, and the edit button pressed next acts on that
  // selection.
  ASSERT_TRUE(editor->selectedLayer());
  screen->findChild<QToolButton*>("imageEditorLayerEdit")->click();
  // Editing loads the layer's text back into the same input. Applying again must then replace that
  // text, leaving the count at one.
  EXPECT_EQ(input->text(), QStringLiteral("Ahoj"));
  input->setText(QStringLiteral("Nazdar"));
  editor->applyTool();
  ASSERT_EQ(editor->document()->layers().size(), 1u);
  EXPECT_EQ(editor->document()->layers()[0].text, QStringLiteral("Nazdar"));
}

// A red-and-blue picture of `size` in `dir`, for the editor to open.
QString editorPicture(const QTemporaryDir& dir, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  // The right part takes the remainder of the division, so an odd width is covered as well: 5
  // pixels give 2 red and 3 blue.
  painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                   Qt::blue);
  painter.end();
  const QString path = dir.filePath(QStringLiteral("editor_picture.png"));
  EXPECT_TRUE(image.save(path));
  return path;
}

// A press at `from`, moves to `to` and a release there, on the editor's canvas.
void dragOnCanvas(QWidget* canvas, QPointF from, QPointF to) {
  sendMouse(canvas, QEvent::MouseButtonPress, from);
  // The way is split into four equal moves, so the canvas sees a real drag and not a jump: from 0
  // to 40 it gets 10, 20, 30 and 40. The last move is already at the end point, before the
  // release.
  for (int step = 1; step <= 4; ++step) {
    sendMouse(canvas, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton);
  }
  sendMouse(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void clickOnCanvas(QWidget* canvas, QPointF at) {
  sendMouse(canvas, QEvent::MouseButtonPress, at);
  sendMouse(canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Used for crop frames, whose values are fractions of the picture, so the default tolerance of
// 0.01 means 4 pixels on a width of 400.
void expectRectNear(const QRectF& actual, const QRectF& expected, double tolerance = 0.01) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

TEST_F(DrawingEditorScreenTest, TheCropFrameIsDraggedByItsHandlesAndExportsWhatItFrames) {
  QTemporaryDir dir;
  DrawingEditorScreen* screen = pushEditor(editorPicture(dir, {400, 300}));
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::cropRotate);
  QCoreApplication::processEvents();
  QWidget* canvas = editor->canvas();
  const QRectF r = editor->pictureOnCanvas();
  ASSERT_FALSE(r.isEmpty());
  expectRectNear(editor->cropRect(), QRectF(0, 0, 1, 1));
  // While cropping the whole picture stays in view, the frame over it.
  EXPECT_EQ(editor->pictureOnCanvas(), r);

  const QPointF quarter(r.width() / 4, r.height() / 4);
  // The top left corner goes a quarter right and two quarters down, giving 0.25, 0.5, 0.75, 0.5.
  // Pulling the bottom right corner a quarter to the left then reduces the width to 0.5.
  dragOnCanvas(canvas, r.topLeft(), r.topLeft() + QPointF(quarter.x(), 2 * quarter.y()));
  dragOnCanvas(canvas, r.bottomRight(), r.bottomRight() - QPointF(quarter.x(), 0));
  expectRectNear(editor->cropRect(), QRectF(0.25, 0.5, 0.5, 0.5));
  // An edge handle moves that edge alone; a drag inside moves the frame, never out of the picture.
  dragOnCanvas(canvas, QPointF(r.center().x(), r.bottom()),
               QPointF(r.center().x(), r.bottom() - quarter.y()));
  expectRectNear(editor->cropRect(), QRectF(0.25, 0.5, 0.5, 0.25));
  // The point at 0.5, 0.6 lies within the frame, which now spans 0.25 to 0.75 across and 0.5 to
  // 0.75 down. Dragging it left by a whole picture width must stop the frame at x = 0 with its
  // size unchanged.
  const QPointF inside = r.topLeft() + QPointF(r.width() * 0.5, r.height() * 0.6);
  dragOnCanvas(canvas, inside, inside + QPointF(-r.width(), 0));
  expectRectNear(editor->cropRect(), QRectF(0, 0.5, 0.5, 0.25));

  const QRectF framed = editor->cropRect();
  editor->applyTool();
  const QSize size = editor->document()->canvasSize();
  // A frame of 0.5 by 0.25 on 400 by 300 gives about 200 by 75 pixels; one pixel is allowed for
  // rounding.
  EXPECT_NEAR(size.width(), framed.width() * 400, 1);
  EXPECT_NEAR(size.height(), framed.height() * 300, 1);
  EXPECT_EQ(QImage::fromData(editor->document()->exportJpeg()).size(), size);
}

TEST_F(DrawingEditorScreenTest, ARatioKeepsTheFramesProportionsWhileItsCornerIsDragged) {
  QTemporaryDir dir;
  DrawingEditorScreen* screen = pushEditor(editorPicture(dir, {400, 300}));
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::cropRotate);
  QCoreApplication::processEvents();
  auto* ratio = screen->findChild<QComboBox*>("imageEditorRatio");
  ASSERT_TRUE(ratio);
  ratio->setCurrentIndex(ratio->findText(QStringLiteral("1*1")));
  // The frame is stored in fractions, so it has to be turned into pixels before its sides can be
  // compared: 0.75 of 400 and 1.0 of 300 are both 300, a square.
  const auto square = [&] {
    const QRectF c = editor->cropRect();
    return std::abs(c.width() * 400 - c.height() * 300) <= 1.5;
  };
  expectRectNear(editor->cropRect(), QRectF(0.125, 0, 0.75, 1));
  const QRectF r = editor->pictureOnCanvas();
  // The largest centred square leaves 0.125 free on each side, so its right edge is at 0.875. The
  // drag is deliberately uneven, 0.3 across and 0.1 down, so that a frame that merely followed the
  // mouse would lose its proportions.
  const QPointF corner(r.x() + 0.875 * r.width(), r.bottom());
  dragOnCanvas(editor->canvas(), corner, corner - QPointF(r.width() * 0.3, r.height() * 0.1));
  EXPECT_TRUE(square());
  EXPECT_LT(editor->cropRect().width(), 0.75);
  EXPECT_NEAR(editor->cropRect().x(), 0.125, 0.01) << "the opposite corner stays";
  editor->applyTool();
  const QSize size = editor->document()->canvasSize();
  EXPECT_NEAR(size.width(), size.height(), 1);
}

TEST_F(DrawingEditorScreenTest, MoveAndZoomChangesThePreviewNeverTheExport) {
  QTemporaryDir dir;
  DrawingEditorScreen* screen = pushEditor(editorPicture(dir, {1600, 1200}));
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::paint);
  editor->setPaintMode(PaintMode::moveAndZoom);
  QCoreApplication::processEvents();
  QWidget* canvas = editor->canvas();
  // Export, screen contents and fitted position are taken before zooming, as the reference for
  // what has to change and what must not.
  const QByteArray exported = editor->document()->exportJpeg();
  const QImage shownBefore = canvas->grab().toImage();
  const QRectF fitted = editor->pictureOnCanvas();

  const QPointF centre = QRectF(canvas->rect()).center();
  // Each event carries an angle delta of 120, one notch of an ordinary wheel. Passing 3.5 after
  // six notches takes a factor of about 1.23 for each, if the steps are equal.
  for (int notch = 0; notch < 6; ++notch) {
    QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
  }
  QCoreApplication::processEvents();
  const double zoom = editor->zoom();
  EXPECT_GT(zoom, 3.5);
  EXPECT_NEAR(editor->pictureOnCanvas().width(), fitted.width() * zoom, 1);
  EXPECT_NE(canvas->grab().toImage(), shownBefore);
  // A drag pans the zoomed picture.
  const QRectF zoomed = editor->pictureOnCanvas();
  dragOnCanvas(canvas, centre, centre + QPointF(-20, 10));
  EXPECT_NEAR(editor->pictureOnCanvas().x(), zoomed.x() - 20, 0.5);
  EXPECT_NEAR(editor->pictureOnCanvas().y(), zoomed.y() + 10, 0.5);
  // Zooming and panning belong to the view: the document stays unmodified and the export is the
  // same byte for byte.
  EXPECT_FALSE(editor->isModified());
  EXPECT_EQ(editor->document()->exportJpeg(), exported);

  // A stroke drawn on the zoomed picture lands where it was drawn on the picture.
  editor->setPaintMode(PaintMode::line);
  const QRectF shown = editor->pictureOnCanvas();
  // The points are close to the middle because much of the picture now lies outside the canvas.
  // Strokes are stored as fractions of the picture, so 0.4 and 0.6 must come back whatever the
  // zoom and pan are.
  const QPointF from = shown.topLeft() + QPointF(shown.width() * 0.4, shown.height() * 0.5);
  const QPointF to = shown.topLeft() + QPointF(shown.width() * 0.6, shown.height() * 0.5);
  dragOnCanvas(canvas, from, to);
  const std::vector<image_editor::Stroke> strokes = editor->document()->strokes();
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NEAR(strokes[0].points.first().x(), 0.4, 0.005);
  EXPECT_NEAR(strokes[0].points.last().x(), 0.6, 0.005);
  EXPECT_NEAR(strokes[0].points.last().y(), 0.5, 0.005);
  // A double click in move-and-zoom fits the picture again.
  editor->setPaintMode(PaintMode::moveAndZoom);
  sendMouse(canvas, QEvent::MouseButtonDblClick, centre);
  EXPECT_DOUBLE_EQ(editor->zoom(), 1.0);
  EXPECT_EQ(editor->pictureOnCanvas(), fitted);
}

TEST_F(DrawingEditorScreenTest, APolygonIsMadeOfClickedPointsAndClosedByADoubleClickOrEnter) {
  DrawingEditorScreen* screen = pushEditor();
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::paint);
  editor->setPaintMode(PaintMode::polygon);
  // strokeStyle returns a reference, so these assignments change the style that the next strokes
  // are drawn with.
  editor->strokeStyle().fill = true;
  editor->strokeStyle().color = Qt::blue;
  QCoreApplication::processEvents();
  QWidget* canvas = editor->canvas();
  const QRectF r = editor->pictureOnCanvas();
  const auto point = [&r](double fx, double fy) {
    return r.topLeft() + QPointF(r.width() * fx, r.height() * fy);
  };
  clickOnCanvas(canvas, point(0.1, 0.9));
  clickOnCanvas(canvas, point(0.9, 0.9));
  EXPECT_FALSE(editor->isModified()) << "open until it is closed";
  clickOnCanvas(canvas, point(0.1, 0.1));
  // Follows the order Qt uses for a double click: press, release, double click, release. The press
  // and release were sent by the click before it, at the same point, so the double click must
  // close the polygon without adding a fourth point.
  sendMouse(canvas, QEvent::MouseButtonDblClick, point(0.1, 0.1));
  sendMouse(canvas, QEvent::MouseButtonRelease, point(0.1, 0.1), Qt::LeftButton, Qt::NoButton);
  std::vector<image_editor::Stroke> strokes = editor->document()->strokes();
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].mode, PaintMode::polygon);
  ASSERT_EQ(strokes[0].points.size(), 3);
  EXPECT_NEAR(strokes[0].points[1].x(), 0.9, 0.01);
  const QImage out = QImage::fromData(editor->document()->exportJpeg());
  // The corners are 0.1, 0.9 then 0.9, 0.9 then 0.1, 0.1, so the slanted side is the line y = x
  // and the filled part has y greater than x. The point 0.3, 0.7 is therefore inside and 0.75,
  // 0.25 outside. Limits are used instead of exact colours because JPEG is lossy.
  const QColor inside = out.pixelColor(int(out.width() * 0.3), int(out.height() * 0.7));
  const QColor beyond = out.pixelColor(int(out.width() * 0.75), int(out.height() * 0.25));
  EXPECT_GT(inside.blue(), 200);
  EXPECT_LT(inside.red(), 60);
  EXPECT_GT(beyond.red(), 200) << "outside the triangle the canvas stays white";

  // Enter closes a polygon too; fewer than three points make none.
  clickOnCanvas(canvas, point(0.5, 0.1));
  clickOnCanvas(canvas, point(0.9, 0.1));
  clickOnCanvas(canvas, point(0.9, 0.5));
  QTest::keyClick(canvas, Qt::Key_Return);
  EXPECT_EQ(editor->document()->strokes().size(), 2u);
  // Two points and Enter leave the number of strokes at two.
  clickOnCanvas(canvas, point(0.5, 0.5));
  clickOnCanvas(canvas, point(0.6, 0.5));
  QTest::keyClick(canvas, Qt::Key_Return);
  EXPECT_EQ(editor->document()->strokes().size(), 2u);
}

TEST_F(DrawingEditorScreenTest, MoreOffersTheThreeCustomPens) {
  for (const char* locale : {"cs", "en"}) {
    SCOPED_TRACE(locale);
    // Set before the editor is created, so the screen is built with the texts of this language.
    AppLocalizations::setLocale(QString::fromLatin1(locale));
    DrawingEditorScreen* screen = pushEditor();
    image_editor::ImageEditorView* editor = screen->editor();
    editor->openTool(image_editor::EditorTool::paint);
    // Starts from the arrow because freestyle is already the initial mode; otherwise the first pen
    // could leave the mode alone and still pass.
    editor->setPaintMode(PaintMode::arrow);
    QCoreApplication::processEvents();
    const QString more =
        QByteArray(locale) == "en" ? QStringLiteral("More") : QStringLiteral("Více");
    QToolButton* button = nullptr;
    for (QToolButton* b : screen->findChildren<QToolButton*>()) {
      if (b->isVisible() && b->accessibleName() == more) button = b;
    }
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->menu());
    QStringList names;
    for (QAction* action : button->menu()->actions()) names << action->text();
    // The pen names are the same in both passes; only the caption of the button that opens the
    // menu is translated.
    EXPECT_EQ(names, (QStringList{"Custom 1", "Custom 2", "Custom 3"}));
    // Each pen is a freestyle pen of its own; they differ from one another.
    std::vector<image_editor::Stroke> pens;
    for (QAction* action : button->menu()->actions()) {
      action->trigger();
      EXPECT_EQ(editor->paintMode(), PaintMode::freeStyle);
      pens.push_back(editor->strokeStyle());
    }
    EXPECT_NE(pens[0].color, pens[1].color);
    EXPECT_NE(pens[1].width, pens[2].width);
    EXPECT_LT(pens[0].opacity, 1.0) << "the first is a see-through marker";
    // The page is closed and its waiter finished within the pass, so the next pushEditor starts
    // with awaited empty and does not replace a task that is still pending.
    navigator.setPages({});
    if (awaited) result();
  }
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

// A picture of one-pixel squares: at the screen's size it turns grey, at full size each pixel
// stays black or white.
QString finePicture(const QTemporaryDir& dir, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // Squares with an odd x + y get 40 and the others 200. Averaged when scaled down, they give
  // about 120, the base of the brightness limits in the slider test.
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, (x + y) % 2 ? qRgb(40, 40, 40) : qRgb(200, 200, 200));
  const QString path = dir.filePath(QStringLiteral("fine_picture.png"));
  EXPECT_TRUE(image.save(path));
  return path;
}

TEST_F(DrawingEditorScreenTest,
       AHeldSliderPreviewsAtTheScreensSizeAndTheFullPictureFollowsItsRelease) {
  QTemporaryDir dir;
  const QSize full(1200, 900);
  DrawingEditorScreen* screen = pushEditor(finePicture(dir, full));
  image_editor::ImageEditorView* editor = screen->editor();
  editor->openTool(image_editor::EditorTool::tune);
  QWidget* canvas = editor->canvas();
  // Zoomed in until the canvas shows the picture's own pixels.
  const QPointF centre = QRectF(canvas->rect()).center();
  // Stops as soon as the picture is shown at least 1200 wide, starting from a fit inside an 800
  // pixel window. The limit of 12 notches keeps the loop finite if zooming has no effect, and the
  // ASSERT below then reports it.
  for (int notch = 0; notch < 12 && editor->pictureOnCanvas().width() < full.width(); ++notch) {
    QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
  }
  ASSERT_GE(editor->pictureOnCanvas().width(), full.width());
  ASSERT_TRUE(waitFor([&] { return editor->shownPicture().size() == full; }));

  auto* brightness = screen->findChild<QSlider*>(QStringLiteral("imageEditorTune0"));
  ASSERT_TRUE(brightness);
  // Marks the slider as held, just as a mouse press on it would, so the value changes below count
  // as steps of one drag.
  brightness->setSliderDown(true);
  for (const int value : {20, 40, 60}) {
    brightness->setValue(value);
    canvas->repaint();
    // Each step while held is the picture at the screen's size, already tuned.
    const QImage preview = editor->shownPicture();
    EXPECT_LE(preview.width(), canvas->width()) << value;
    EXPECT_LT(preview.width(), full.width()) << value;
    // The fine squares average about 120, and the limits for 20, 40 and 60 are 130, 140 and 150.
    // An untuned preview would fail at every step.
    EXPECT_GT(qGray(preview.pixel(preview.width() / 2, preview.height() / 2)), 120 + value / 2)
        << value;
  }
  // Gives a full-size rendering time to turn up if one had been started while the slider is held.
  QTest::qWait(50);
  EXPECT_LT(editor->shownPicture().width(), full.width()) << "no full picture while held";

  brightness->setSliderDown(false);
  // The expected picture is made on a copy, so the editor's own document is not changed. Slider
  // value 60 corresponds to 0.6 here, the other tune values stay zero, and a scale of 1.0 renders
  // all the pixels.
  image_editor::ImageDocument tuned = *editor->document();
  image_editor::TuneValues values{};
  values[static_cast<int>(image_editor::TuneSlider::brightness)] = 0.6;
  tuned.apply(image_editor::SetTune{values});
  const QImage expected = tuned.render(1.0);
  ASSERT_TRUE(waitFor([&] { return editor->shownPicture().size() == full; }));
  EXPECT_EQ(editor->shownPicture(), expected);

  // The export is made of the full picture, never of a preview.
  screen->findChild<QToolButton*>(QStringLiteral("imageEditorTuneDone"))->click();
  screen->findChild<QToolButton*>(QStringLiteral("imageEditorDone"))->click();
  const std::optional<DrawingEditorResult> edited = result();
  ASSERT_TRUE(edited);
  const QImage exported(edited->path);
  QFile::remove(edited->path);
  ASSERT_EQ(exported.size(), full);
  // Each point has an even x + y, such as 600 + 450 = 1050, so it is a square drawn at 200 and its
  // right neighbour one drawn at 40. An export made from the smaller preview would blur the two
  // together. The tolerance of 16 leaves room for JPEG loss.
  for (const QPoint at : {QPoint(600, 450), QPoint(10, 10), QPoint(1190, 890)}) {
    const int dark = qGray(exported.pixel(at)), light = qGray(exported.pixel(at + QPoint(1, 0)));
    EXPECT_NEAR(dark, qGray(expected.pixel(at)), 16) << at.x();
    EXPECT_NEAR(light, qGray(expected.pixel(at + QPoint(1, 0))), 16) << at.x();
  }
}

}  // namespace
