// Switching the theme or the language while a screen is open updates it in place: what the user
// typed, the chips they chose and the open dialog stay as they were.

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "l10n/app_localizations.h"
#include "support/run_task.h"
#include "widget_test_support.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

using testing_support::runTask;

namespace theme_switch_test {

// A label that paints itself in the colour its palette holds for its text, as views drawing their
// own content do: the sheet's colour reaches it only through the palette the sheet's polish sets.
class PaletteSwatch : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), palette().color(foregroundRole()));
  }
};

// A card of the sheet's kinds nested a few levels deep: a filled and a tonal button, a label of a
// text role, a field, a label with a sheet of its own and a swatch of a text role's colour.
QWidget* card() {
  auto* card = new QFrame();
  card->setProperty("role", QStringLiteral("card"));
  auto* column = new QVBoxLayout(card);
  auto* inner = new QWidget();
  auto* row = new QVBoxLayout(inner);
  row->addWidget(new QPushButton(QStringLiteral("Uložit")));
  auto* tonal = new QPushButton(QStringLiteral("Zpět"));
  setButtonKind(tonal, ButtonKind::tonal);
  row->addWidget(tonal);
  auto* caption = new QLabel(QStringLiteral("Popisek"));
  setTextRole(caption, TextRole::secondary);
  row->addWidget(caption);
  row->addWidget(new QLineEdit(QStringLiteral("text")));
  auto* own = new QLabel(QStringLiteral("Vlastní"));
  own->setStyleSheet(QStringLiteral("font-weight: bold;"));
  row->addWidget(own);
  auto* swatch = new PaletteSwatch();
  swatch->setFixedHeight(12);
  setTextRole(swatch, TextRole::primary);
  row->addWidget(swatch);
  column->addWidget(inner);
  return card;
}

// A window of two pages, the second hidden under the first.
std::unique_ptr<QStackedWidget> twoPages() {
  auto stack = std::make_unique<QStackedWidget>();
  for (int i = 0; i < 2; ++i) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->addWidget(card());
    column->addWidget(card());
    stack->addWidget(page);
  }
  // The window shown last takes the focus: a focus ring is no part of what is compared.
  for (QWidget* widget : stack->findChildren<QWidget*>()) widget->setFocusPolicy(Qt::NoFocus);
  stack->resize(320, 520);
  return stack;
}

QImage pageImage(QStackedWidget* stack, int index) {
  stack->setCurrentIndex(index);
  QApplication::processEvents();
  return stack->grab().toImage();
}

}  // namespace theme_switch_test

namespace {

TEST(ThemeSwitch, ThemeAndLanguageChangeKeepTheScreensState) {
  Theme::instance().setMode(ThemeMode::light);
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QApplication::processEvents();

  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  auto* field = new QLineEdit();
  field->setAccessibleName(QStringLiteral("name"));
  column->addWidget(field);
  auto* chip = new Chip(QStringLiteral("Moje"));
  chip->setCheckable(true);
  column->addWidget(chip);
  CollapsibleHeaderScaffold screen(QStringLiteral("Titulek"), body);
  screen.setCanGoBack(true);
  screen.resize(500, 400);
  screen.show();
  QTest::keyClicks(field, QStringLiteral("Napsany "));
  field->insert(QStringLiteral("text š"));
  field->setCursorPosition(3);
  chip->setChecked(true);
  TextInputDialogOptions options;
  auto dialog = showTextInputDialog(&screen, options);
  auto* dialogField = ModalOverlay::topmost(&screen)->findChild<QLineEdit*>();
  QTest::keyClicks(dialogField, QStringLiteral("rozepsano"));
  auto* back = screen.findChild<QToolButton*>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->accessibleName(), QStringLiteral("Zpět"));
  const QColor lightWindow = screen.palette().color(QPalette::Window);
  const double lightLuminance = widget_test::meanLuminance(screen.grab().toImage());

  Theme::instance().setMode(ThemeMode::dark);
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The application forwards the posted language change to each window in a second round of events.
  ASSERT_TRUE(
      widget_test::waitFor([&] { return back->accessibleName() == QStringLiteral("Back"); }));

  EXPECT_TRUE(Theme::instance().isDark());
  EXPECT_NE(screen.palette().color(QPalette::Window), lightWindow);
  EXPECT_LT(widget_test::meanLuminance(screen.grab().toImage()), lightLuminance - 40);
  EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
  EXPECT_EQ(field->text(), QStringLiteral("Napsany text š"));
  EXPECT_EQ(field->cursorPosition(), 3);
  EXPECT_TRUE(chip->isChecked());
  ASSERT_NE(ModalOverlay::topmost(&screen), nullptr) << "the open dialog stays open";
  EXPECT_EQ(dialogField->text(), QStringLiteral("rozepsano"));
  bool cancelRetranslated = false;
  for (auto* b : ModalOverlay::topmost(&screen)->findChildren<QPushButton*>()) {
    cancelRetranslated |= b->text() == QStringLiteral("Cancel");
  }
  EXPECT_TRUE(cancelRetranslated);
  QTest::keyClick(dialogField, Qt::Key_Return);
  EXPECT_EQ(runTask(std::move(dialog)), std::optional<QString>(QStringLiteral("rozepsano")));
}

// A switch re-styles everything the application's sheet styles: the shown page, the page hidden
// under it, and a second window, each nested widget looking as one built in the new scheme would.
TEST(ThemeSwitch, EveryStyledWidgetLooksAsIfBuiltInTheNewScheme) {
  using namespace theme_switch_test;
  Theme::instance().setMode(ThemeMode::light);
  auto first = twoPages();
  auto second = twoPages();
  first->show();
  second->show();
  pageImage(first.get(), 0);
  pageImage(second.get(), 1);

  for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    Theme::instance().setMode(mode);
    auto fresh = twoPages();
    fresh->show();
    for (int page : {0, 1}) {
      const QImage expected = pageImage(fresh.get(), page);
      EXPECT_EQ(pageImage(first.get(), page), expected)
          << "the first window's page " << page << (mode == ThemeMode::dark ? " in dark" : "");
      EXPECT_EQ(pageImage(second.get(), page), expected)
          << "the second window's page " << page << (mode == ThemeMode::dark ? " in dark" : "");
    }
  }
}

TEST(ThemeSwitch, SystemModeFollowsTheDesktopsPreference) {
  Theme& theme = Theme::instance();
  theme.setSystemPrefersDark(false);
  theme.setMode(ThemeMode::system);
  EXPECT_FALSE(theme.isDark());
  int changes = 0;
  // Tied to a context of this test: the theme lives on and changes in later tests.
  QObject counting;
  QObject::connect(&theme, &Theme::changed, &counting, [&] { ++changes; });
  theme.setSystemPrefersDark(true);
  EXPECT_TRUE(theme.isDark());
  EXPECT_EQ(changes, 1);
  theme.setMode(ThemeMode::light);
  theme.setSystemPrefersDark(false);
  theme.setSystemPrefersDark(true);
  EXPECT_FALSE(theme.isDark()) << "an explicit mode ignores the desktop";
  theme.clearSystemPreference();
}

TEST(ThemeSwitch, SchemesAreReadableAndGrownFromBlue) {
  for (bool dark : {false, true}) {
    const ColorScheme c = ColorScheme::fromSeed(Theme::seedColor(), dark);
    EXPECT_EQ(c.dark, dark);
    // Text on its surface and on primary differs strongly in lightness (legible in both schemes).
    EXPECT_GT(std::abs(c.onSurface.lightness() - c.surface.lightness()), 150);
    EXPECT_GT(std::abs(c.onPrimary.lightness() - c.primary.lightness()), 80);
    EXPECT_GT(c.primary.blue(), c.primary.red()) << "primary is a blue";
    EXPECT_EQ(c.red700, QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(dark, c.surface.lightness() < 128);
  }
}

}  // namespace

// Every name in the sheet's text is filled in, in both schemes, and a name that begins a longer
// one gives way to it: a field takes the highest container's colour, not the surface's followed by
// the rest of the name.
TEST(ThemeSwitch, TheSheetFillsInEveryColourItNames) {
  for (bool dark : {false, true}) {
    const ColorScheme c = ColorScheme::fromSeed(Theme::seedColor(), dark);
    const QString sheet = Theme::styleSheet(c);
    const QRegularExpressionMatch left =
        QRegularExpression(QStringLiteral("%[A-Za-z]+")).match(sheet);
    EXPECT_FALSE(left.hasMatch()) << "left unfilled: " << left.captured().toStdString()
                                  << (dark ? " in dark" : "");
    EXPECT_TRUE(sheet.contains(QStringLiteral("QDateTimeEdit, QComboBox {\n  background: %1;")
                                   .arg(Theme::css(c.surfaceContainerHighest))))
        << (dark ? "dark" : "light");
    EXPECT_TRUE(sheet.contains(QStringLiteral("QFrame[role=\"divider\"] { background: %1;")
                                   .arg(Theme::css(c.outlineVariant))))
        << (dark ? "dark" : "light");
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton[variant=\"tonal\"]")))
        << (dark ? "dark" : "light");
  }
}
