// Every text role of the application style, read back from the pixels of a label in both schemes:
// the text is painted in the role's colour whether the role was given before the label was shown
// or while it is, and a live switch of the scheme repaints it in the new scheme's colour.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

// The painted pixel farthest from the label's background: the core of its glyphs.
QColor paintedInk(QLabel* label) {
  const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = shot.pixel(0, 0);
  QRgb ink = background;
  int farthest = -1;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      const int d = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                    std::abs(qBlue(p) - qBlue(background));
      if (d > farthest) farthest = d, ink = p;
    }
  }
  return QColor(ink);
}

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

// A window in the surface colour with two bold labels: `early` gets its role before the window is
// shown, `late` after.
struct RoleWindow {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QLabel* early = new QLabel(QStringLiteral("█████"));
  QLabel* late = new QLabel(QStringLiteral("█████"));
};

std::unique_ptr<RoleWindow> showRole(TextRole role) {
  auto shown = std::make_unique<RoleWindow>();
  auto* column = new QVBoxLayout(shown->window.get());
  for (QLabel* label : {shown->early, shown->late}) {
    QFont font = Theme::font(TextStyle::TitleLarge);
    font.setBold(true);
    label->setFont(font);
    column->addWidget(label);
  }
  setTextRole(shown->early, role);
  shown->window->show();
  QApplication::processEvents();
  setTextRole(shown->late, role);
  QApplication::processEvents();
  return shown;
}

class TextRoles : public ::testing::Test {
 protected:
  void SetUp() override { Theme::instance().setMode(ThemeMode::light); }
  void TearDown() override { Theme::instance().setMode(ThemeMode::light); }
};

TEST_F(TextRoles, EveryRoleIsPaintedInItsColourInBothSchemes) {
  for (const TextRoleLook& look : textRoleLooks()) {
    SCOPED_TRACE(look.name);
    Theme::instance().setMode(ThemeMode::light);
    const auto shown = showRole(look.role);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
      Theme::instance().setMode(mode);
      QApplication::processEvents();
      const QColor wanted = look.color(Theme::instance().colors());
      EXPECT_TRUE(near(paintedInk(shown->early), wanted))
          << paintedInk(shown->early).name().toStdString() << " for " << wanted.name().toStdString();
      EXPECT_TRUE(near(paintedInk(shown->late), wanted))
          << paintedInk(shown->late).name().toStdString() << " for " << wanted.name().toStdString();
    }
  }
}

TEST_F(TextRoles, ARoleTakenBackAndAFixedInkArePainted) {
  const ColorScheme& colors = Theme::instance().colors();
  const auto shown = showRole(TextRole::danger);
  setTextRole(shown->late, TextRole::normal);
  QApplication::processEvents();
  EXPECT_TRUE(near(paintedInk(shown->late), colors.onSurface));
  const QColor suit(0x1E, 0x88, 0xE5);
  setTextInk(shown->early, suit);
  QApplication::processEvents();
  EXPECT_TRUE(near(paintedInk(shown->early), suit));
}

}  // namespace
