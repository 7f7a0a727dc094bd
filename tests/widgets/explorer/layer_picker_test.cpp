// The layer picker: five base layers then five overlays in their order, a base layer closing the
// sheet and an overlay keeping it open with its new state, the button highlighted off the street
// map or with an overlay on. Pictures of the sheet at 480 and 1300 px, light and dark, Czech and
// English: <build>/screenshots/layer-picker-<width>-<theme>-<language>.png.

#include "widgets/explorer/layer_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

#include "l10n/app_localizations.h"
#include "support/wait_until.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/theme.h"

using testing_support::waitUntil;

namespace {

// Runs the real picker over a plain window and records what it reports. open() starts
// showLayerPicker with callbacks that fill chosen and toggled, while watch() awaits the picker and
// sets closed once it has ended. Tests click the rows found through sheet(), then compare the
// recorded lists. Closing goes through the event loop, so a test has to wait for closed before it
// relies on it.
class LayerPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(480, 820);
    window.show();
  }
  void TearDown() override {
    // A test that leaves its sheet open, or stops at a failed ASSERT, has it closed here while the
    // window still exists.
    if (ModalOverlay* open = ModalOverlay::topmost(&window)) open->finish(std::nullopt);
    QApplication::processEvents();
    // Theme and language are shared by the whole process, so both go back to light and Czech for
    // the next test.
    Theme::instance().setMode(ThemeMode::light);
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }
  // Opens the picker; `closed` turns true when the sheet is gone.
  void open(MapLayer base, QList<ExplorerOverlay> enabled) {
    auto onBase = [this](MapLayer layer) { chosen << layer; };
    auto onOverlay = [this](ExplorerOverlay overlay, bool on) {
      toggled << std::pair{overlay, on};
    };
    task.emplace(watch(showLayerPicker(&window, base, std::move(enabled), onBase, onOverlay)));
  }
  // The picker's task is taken by value, so it lives in this coroutine's frame for as long as it
  // is awaited.
  QCoro::Task<void> watch(QCoro::Task<void> picker) {
    co_await std::move(picker);
    closed = true;
  }
  // Looked up anew on each call and null when no overlay is open, so tests assert it before they
  // use a row.
  LayerPickerSheet* sheet() {
    ModalOverlay* overlay = ModalOverlay::topmost(&window);
    return overlay ? overlay->findChild<LayerPickerSheet*>() : nullptr;
  }
  QWidget window;
  std::optional<QCoro::Task<void>> task;
  bool closed = false;
  QList<MapLayer> chosen;
  QList<std::pair<ExplorerOverlay, bool>> toggled;
};

}  // namespace

TEST_F(LayerPickerTest, FiveBasesThenFiveOverlaysInTheirOrder) {
  open(MapLayer::topo, {ExplorerOverlay::railway, ExplorerOverlay::hiking});
  LayerPickerSheet* picker = sheet();
  ASSERT_NE(picker, nullptr);
  QStringList texts;
  // Only direct children count, so widgets nested inside a row add no text. They come in the order
  // of the parent's child list, not by their place on screen.
  for (QWidget* child : picker->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* label = qobject_cast<QLabel*>(child)) texts << QStringLiteral("# ") + label->text();
    if (auto* radio = qobject_cast<QRadioButton*>(child))
      texts << (radio->isChecked() ? QStringLiteral("(x) ") : QStringLiteral("( ) ")) +
                   radio->text();
    if (auto* check = qobject_cast<QCheckBox*>(child))
      texts << (check->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                   check->text();
  }
  const QStringList expected = {
      "# Podkladová mapa",      "( ) OpenStreetMap",     "( ) Satelit (svět)",
      "( ) Ortofoto ČR (ČÚZK)", "(x) Topografická mapa", "( ) Tmavá mapa",
      "# Překryvné vrstvy",     "[x] Turistické stezky", "[ ] Katastr ČR",
      "[ ] Stínování terénu",   "[x] Železnice",         "[ ] Radar srážek (ČHMÚ)",
  };
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(LayerPickerSheet::visibleOverlays(), allExplorerOverlays());
  auto* bottom = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_NE(bottom, nullptr);
  EXPECT_DOUBLE_EQ(bottom->maxFraction(), 1.0) << "it may take the whole height";
}

TEST_F(LayerPickerTest, ABaseLayerClosesTheSheetAnOverlayKeepsItOpen) {
  open(MapLayer::osm, {});
  ASSERT_NE(sheet(), nullptr);
  // Three clicks give three reports, each with the row's new state: cadastre on, radar on,
  // cadastre off. The cadastre row therefore ends unchecked although it was clicked twice.
  sheet()->overlayRow(ExplorerOverlay::cadastre)->click();
  sheet()->overlayRow(ExplorerOverlay::chmiRadar)->click();
  sheet()->overlayRow(ExplorerOverlay::cadastre)->click();
  // Lets pending events run first, so that a sheet about to close would have set closed before the
  // check.
  QApplication::processEvents();
  EXPECT_FALSE(closed);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_FALSE(sheet()->overlayRow(ExplorerOverlay::cadastre)->isChecked());
  EXPECT_TRUE(sheet()->overlayRow(ExplorerOverlay::chmiRadar)->isChecked());
  const QList<std::pair<ExplorerOverlay, bool>> expected = {{ExplorerOverlay::cadastre, true},
                                                            {ExplorerOverlay::chmiRadar, true},
                                                            {ExplorerOverlay::cadastre, false}};
  EXPECT_EQ(toggled, expected);
  EXPECT_TRUE(chosen.isEmpty());

  sheet()->baseRow(MapLayer::dark)->click();
  // The click only starts the closing; closed is set when the awaited picker returns.
  ASSERT_TRUE(waitUntil([this] { return closed; }));
  EXPECT_EQ(chosen, QList<MapLayer>{MapLayer::dark});

  // Dismissed without a choice: nothing chosen.
  closed = false;
  // closed has to be false again before this second opening, or the wait below would pass at once
  // on the first sheet's result.
  open(MapLayer::dark, {});
  ModalOverlay::topmost(&window)->finish(std::nullopt);
  ASSERT_TRUE(waitUntil([this] { return closed; }));
  // The one entry is the dark map chosen from the first sheet; the dismissal added nothing.
  EXPECT_EQ(chosen.size(), 1);
}

TEST_F(LayerPickerTest, TheButtonIsHighlightedOffTheStreetMapOrWithAnOverlay) {
  struct Case {
    MapLayer base;
    bool anyOverlay;
    bool highlighted;
  };
  // Only the street map without an overlay leaves the button plain; either condition is enough to
  // highlight it, and both together do too.
  const Case cases[] = {
      {MapLayer::osm, false, false},
      {MapLayer::osm, true, true},
      {MapLayer::ortofoto, false, true},
      {MapLayer::dark, true, true},
  };
  LayerPickerButton button(&window);
  button.move(10, 10);
  button.show();
  EXPECT_EQ(button.toolTip(), "Vrstvy mapy");
  EXPECT_EQ(button.size(), QSize(44, 44));
  for (const Case& c : cases) {
    SCOPED_TRACE(mapLayerText(c.base).toStdString() + (c.anyOverlay ? " with an overlay" : ""));
    button.setState(c.base, c.anyOverlay);
    EXPECT_EQ(button.isHighlighted(), c.highlighted);
    // Samples the middle column of the 44 px button, 7 px below its top edge. rgb() gives an
    // opaque value, so only the colour is compared.
    const QColor fill = button.grab().toImage().pixelColor(22, 7);
    const ColorScheme& colors = Theme::instance().colors();
    EXPECT_EQ(fill.rgb(), (c.highlighted ? colors.primaryContainer : colors.surface).rgb());
  }
}

TEST_F(LayerPickerTest, PicturesOfTheSheet) {
  open(MapLayer::ortofoto, {ExplorerOverlay::hillshade});
  ASSERT_NE(sheet(), nullptr);
  auto* bottom = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_NE(bottom, nullptr);
  // Pictured once the sheet has risen to its opening height (70 % of the window).
  QRadioButton* first = sheet()->baseRow(MapLayer::osm);
  // With the window 820 px high, a sheet at 70 % has its top at 246, so the first row must have
  // reached 366 or higher.
  ASSERT_TRUE(waitUntil([this, first] {
    return first->mapTo(&window, QPoint(0, 0)).y() <= window.height() * 0.3 + 120;
  }));
  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  for (const char* language : {"cs", "en"}) {
    AppLocalizations::setLocale(QString::fromLatin1(language));
    // The same open sheet is resized and recoloured instead of opened anew; two languages, two
    // widths and two themes give eight pictures.
    for (const int width : {480, 1300}) {
      for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        Theme::instance().setMode(mode);
        window.resize(width, 820);
        // Handles the pending resize and theme events before the rows are measured and the window
        // is grabbed.
        QApplication::processEvents();
        // The labels are Czech in both languages; every row has its whole text in view.
        for (QAbstractButton* row : sheet()->findChildren<QAbstractButton*>())
          EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString();
        window.grab().save(folder + QStringLiteral("/layer-picker-%1-%2-%3.png")
                                        .arg(width)
                                        .arg(mode == ThemeMode::dark ? "dark" : "light")
                                        .arg(QString::fromLatin1(language)));
      }
    }
  }
}
