// Pictures of the server selection, sign-in and add-event screens in the light and the dark theme,
// saved under <build>/screenshots, and the checks that the application's style reaches them: the
// primary button is filled in the theme's primary colour, the window in its surface colour.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "screens/auth/sign_in_screens_env.h"
#include "screens/diary/add_event_screen.h"
#include "screens/diary/diary_screens_env.h"
#include "widgets/common/theme.h"

namespace {

// Colours closer than this per channel count as the same (anti-aliasing, state layers).
bool nearColor(const QColor& a, const QColor& b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

struct ShotTheme {
  const char* name;
  ThemeMode mode;
};
constexpr ShotTheme kShotThemes[] = {{"light", ThemeMode::light}, {"dark", ThemeMode::dark}};

// Saves the window's picture as <name>-<theme>.png and answers it.
QImage saveShot(QWidget* window, const QString& name, const char* theme) {
  // The pointer away from every control, so no hover state shows.
  QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
  QApplication::processEvents();
  QTest::qWait(50);  // the field's focus frame and the layout settle
  const QImage image = window->grab().toImage();
  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  EXPECT_TRUE(QDir().mkpath(folder));
  const QString path = folder + u'/' + name + u'-' + QString::fromLatin1(theme) + ".png";
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  return image;
}

// The colour at the middle of the widget's left padding: its background, clear of its text.
QColor backgroundOf(QWidget* window, QWidget* widget, const QImage& shot) {
  const QPoint at = widget->mapTo(window, QPoint(8, widget->height() / 2));
  return shot.pixelColor(at * shot.devicePixelRatio());
}

class StyledScreenshots : public sign_in_test::SignInScreensEnv {
 protected:
  void TearDown() override {
    Theme::instance().setMode(ThemeMode::light);
    SignInScreensEnv::TearDown();
  }
};

TEST_F(StyledScreenshots, SignInScreensInBothThemes) {
  for (const ShotTheme& theme : kShotThemes) {
    SCOPED_TRACE(theme.name);
    Theme::instance().setMode(theme.mode);
    const ColorScheme& colors = Theme::instance().colors();

    auto* selection = open<ServerSelectionScreen>(QStringLiteral("/server-selection"));
    ASSERT_NE(selection, nullptr);
    const QImage selectionShot =
        saveShot(window.get(), QStringLiteral("server-selection"), theme.name);
    EXPECT_TRUE(
        nearColor(selectionShot.pixelColor(selectionShot.width() / 2, selectionShot.height() - 4),
                  colors.surface));

    auto* login = open<LoginScreen>(QStringLiteral("/login"));
    ASSERT_NE(login, nullptr);
    const QImage loginShot = saveShot(window.get(), QStringLiteral("sign-in"), theme.name);
    QPushButton* submit = nullptr;
    for (auto* b : login->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("Přihlásit se") && b->isVisibleTo(login)) submit = b;
    }
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(nearColor(backgroundOf(window.get(), submit, loginShot), colors.primary))
        << backgroundOf(window.get(), submit, loginShot).name().toStdString() << " vs "
        << colors.primary.name().toStdString();
  }
}

class AddEventScreenshots : public diary_test::DiaryScreensEnv {
 protected:
  void TearDown() override {
    Theme::instance().setMode(ThemeMode::light);
    DiaryScreensEnv::TearDown();
  }
};

TEST_F(AddEventScreenshots, AddEventInBothThemes) {
  storeCampers({diary_test::camper(1, "Adam", "Novák", "Vlci"),
                diary_test::camper(2, "Eva", "Malá", "Lišky", "Veverka")});
  for (const ShotTheme& theme : kShotThemes) {
    SCOPED_TRACE(theme.name);
    Theme::instance().setMode(theme.mode);
    AddEventScreen::Services services;
    services.data = [this] { return data.get(); };
    services.selectedYear = [] { return std::optional<int>(2026); };
    services.isOnline = [] { return true; };
    services.requestSync = [](std::optional<int>) {};
    auto* screen = push(new AddEventScreen(services, data->campers().mid(0, 1),
                                           QStringLiteral("Úklid chatek"), 2.0));
    const QImage shot = saveShot(window.get(), QStringLiteral("add-event"), theme.name);
    QPushButton* save = nullptr;
    for (auto* b : screen->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("Uložit událost")) save = b;
    }
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(
        nearColor(backgroundOf(window.get(), save, shot), Theme::instance().colors().primary))
        << backgroundOf(window.get(), save, shot).name().toStdString();
    navigator->maybePop();
    QApplication::processEvents();
  }
}

}  // namespace
