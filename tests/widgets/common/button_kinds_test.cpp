// Every button kind of the application style, rendered unchecked and checked in both schemes, read
// back from the pixels: the label contrasts with the fill under it (WCAG 4.5:1), a checkable button
// shows whether it is checked, and a flat button is not a primary block. The renders are left in
// widget_renders/ next to the test binary for a look by eye.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

#include "widget_test_support.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

double relativeLuminance(const QColor& color) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a button's rendering shows in its middle band, clear of rounded ends and borders: the fill
// (the most frequent colour) and the label (the pixel that stands out from the fill the most).
struct ButtonPixels {
  QColor fill, label;
};

ButtonPixels readButton(const QImage& image) {
  const int w = image.width(), h = image.height();
  const int x0 = std::min(h / 2, w / 2 - int(0.3 * h)), x1 = w - 1 - x0;
  const int y0 = h / 2 - int(0.3 * h), y1 = h / 2 + int(0.3 * h);
  QHash<QRgb, int> counts;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) ++counts[image.pixel(x, y)];
  QRgb fill = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) most = it.value(), fill = it.key();
  }
  ButtonPixels pixels{QColor(fill), QColor(fill)};
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const double ratio = contrastRatio(QColor(it.key()), pixels.fill);
    if (ratio > best) best = ratio, pixels.label = QColor(it.key());
  }
  return pixels;
}

struct KindCase {
  const char* name;
  bool tool = false;               // a QToolButton with an icon, else a QPushButton with text
  std::optional<ButtonKind> kind;  // none: the widget's default look
  bool flat = false;               // QPushButton::setFlat
  bool card = false;               // a card holding labels of its own, as screens build them
};

const KindCase kKindCases[] = {
    {"filled", false, std::nullopt},
    {"filledNamed", false, ButtonKind::filled},
    {"tonal", false, ButtonKind::tonal},
    {"outlined", false, ButtonKind::outlined},
    {"segment", false, ButtonKind::segment},
    {"text", false, ButtonKind::text},
    {"flat", false, std::nullopt, true},
    {"danger", false, ButtonKind::danger},
    {"elevated", false, ButtonKind::elevated},
    {"fab", false, ButtonKind::fab},
    {"chip", false, ButtonKind::chip},
    {"navigation", false, ButtonKind::navigation},
    {"card", false, ButtonKind::card, false, true},
    {"icon", true, std::nullopt},
    {"iconTonal", true, ButtonKind::tonal},
    {"iconFilled", true, ButtonKind::filled},
    {"iconOutlined", true, ButtonKind::outlined},
};

// A window in the surface colour holding the case's button, shown: checkable and `checked` unless
// that is empty. The button has no focus and no pointer over it, so its rest (or checked) look
// shows.
struct KindWindow {
  std::unique_ptr<QWidget> window;
  QAbstractButton* button = nullptr;
};

KindWindow showKind(const KindCase& kindCase, std::optional<bool> checked) {
  KindWindow shown;
  shown.window = std::make_unique<QWidget>();
  shown.window->setObjectName(QStringLiteral("buttonKindWindow"));
  shown.window->setAttribute(Qt::WA_StyledBackground);
  shown.window->setStyleSheet(QStringLiteral("#buttonKindWindow { background: %1; }")
                                  .arg(Theme::css(Theme::instance().colors().surface)));
  auto* column = new QVBoxLayout(shown.window.get());
  const ColorScheme& colors = Theme::instance().colors();
  const ButtonKind kind =
      kindCase.kind.value_or(kindCase.tool ? ButtonKind::icon : ButtonKind::filled);
  if (kindCase.tool) {
    auto* tool = new QToolButton;
    tool->setIcon(makeMaterialIcon(u"favorite", buttonContentColor(kind, colors, checked)));
    tool->setIconSize(QSize(24, 24));
    tool->setAccessibleName(QStringLiteral("Oblíbené"));
    shown.button = tool;
  } else {
    auto* push = new QPushButton(kindCase.card ? QString() : QStringLiteral("Uložit změny"));
    push->setFlat(kindCase.flat);
    if (kindCase.card) {
      push->setMinimumHeight(72);
      auto* row = new QHBoxLayout(push);
      row->setContentsMargins(16, 12, 16, 12);
      auto* title = new QLabel(QStringLiteral("Pexeso"));
      title->setFont(Theme::font(TextStyle::TitleMedium));
      row->addWidget(title, 1);
    }
    shown.button = push;
  }
  if (kindCase.kind) setButtonKind(shown.button, *kindCase.kind);
  shown.button->setCheckable(checked.has_value());
  shown.button->setChecked(checked.value_or(false));
  shown.button->setFocusPolicy(Qt::NoFocus);
  column->addWidget(shown.button, 0, kindCase.card ? Qt::Alignment() : Qt::AlignLeft);
  column->addStretch(1);
  shown.window->resize(320, 140);
  shown.window->show();
  QTest::mouseMove(shown.window.get(), QPoint(318, 138));
  QApplication::processEvents();
  return shown;
}

QImage grabButton(const KindWindow& shown) {
  const QImage all = shown.window->grab().toImage();
  const QRect at(shown.button->mapTo(shown.window.get(), QPoint(0, 0)), shown.button->size());
  return all.copy(QRect(at.topLeft() * all.devicePixelRatio(), at.size() * all.devicePixelRatio()));
}

class ButtonKinds : public ::testing::Test {
 protected:
  void TearDown() override { Theme::instance().setMode(ThemeMode::light); }
};

TEST_F(ButtonKinds, LabelsReadAndCheckedStatesShowInBothSchemes) {
  const QString dir = widget_test::renderDir();
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Theme::instance().setMode(mode);
    const ColorScheme& colors = Theme::instance().colors();
    for (const KindCase& kindCase : kKindCases) {
      const QString name = QStringLiteral("button_%1_%2")
                               .arg(QString::fromLatin1(kindCase.name),
                                    colors.dark ? QStringLiteral("dark") : QStringLiteral("light"));
      SCOPED_TRACE(name.toStdString());
      ButtonPixels looks[2];
      for (bool checked : {false, true}) {
        const KindWindow shown = showKind(kindCase, checked);
        const QImage image = grabButton(shown);
        image.save(
            QStringLiteral("%1/%2_%3.png")
                .arg(dir, name, checked ? QStringLiteral("checked") : QStringLiteral("unchecked")));
        looks[checked] = readButton(image);
        EXPECT_GE(contrastRatio(looks[checked].label, looks[checked].fill), 4.5)
            << (checked ? "checked" : "unchecked") << ": label "
            << looks[checked].label.name().toStdString() << " on "
            << looks[checked].fill.name().toStdString();
      }
      // Checked and unchecked fills are told apart at a glance, not by a shade.
      EXPECT_GE(contrastRatio(looks[0].fill, looks[1].fill), 1.15)
          << looks[0].fill.name().toStdString() << " / " << looks[1].fill.name().toStdString();
      if (kindCase.flat) {
        EXPECT_EQ(looks[0].fill.rgb(), colors.surface.rgb()) << "a flat button lies on its surface";
        EXPECT_GE(contrastRatio(looks[0].fill, colors.primary), 3.0);
      }
    }
  }
}

// A kind given to a button already on screen applies at once, as a flat button's look does.
TEST_F(ButtonKinds, KindSetOnAShownButtonTakesEffect) {
  const ColorScheme& colors = Theme::instance().colors();
  KindWindow shown = showKind({"filled", false, std::nullopt}, std::nullopt);
  EXPECT_EQ(readButton(grabButton(shown)).fill.rgb(), colors.primary.rgb());
  setButtonKind(shown.button, ButtonKind::text);
  QApplication::processEvents();
  EXPECT_EQ(readButton(grabButton(shown)).fill.rgb(), colors.surface.rgb());
  setButtonKind(shown.button, ButtonKind::tonal);
  QApplication::processEvents();
  EXPECT_EQ(readButton(grabButton(shown)).fill.rgb(), colors.secondaryContainer.rgb());
}

// Tick boxes and radio buttons outside list rows: their mark stands out from the surface (3:1, as
// for any control's outline) and checked differs from unchecked, in both schemes.
TEST_F(ButtonKinds, TickBoxesAndRadioButtonsStandOutInBothSchemes) {
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Theme::instance().setMode(mode);
    const ColorScheme& colors = Theme::instance().colors();
    for (bool radio : {false, true}) {
      SCOPED_TRACE((colors.dark ? "dark " : "light ") + std::string(radio ? "radio" : "check"));
      QImage marks[2];
      for (bool checked : {false, true}) {
        QWidget window;
        window.setObjectName(QStringLiteral("tickWindow"));
        window.setAttribute(Qt::WA_StyledBackground);
        window.setStyleSheet(
            QStringLiteral("#tickWindow { background: %1; }").arg(Theme::css(colors.surface)));
        auto* column = new QVBoxLayout(&window);
        QAbstractButton* box = radio ? static_cast<QAbstractButton*>(new QRadioButton)
                                     : static_cast<QAbstractButton*>(new QCheckBox);
        box->setText(QStringLiteral("Jen uživatelé"));
        box->setChecked(checked);
        box->setFocusPolicy(Qt::NoFocus);
        column->addWidget(box);
        window.resize(240, 80);
        window.show();
        QApplication::processEvents();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage all = window.grab().toImage();
        marks[checked] =
            all.copy(QRect(box->mapTo(&window, indicator.topLeft()) * all.devicePixelRatio(),
                           indicator.size() * all.devicePixelRatio()));
        double strongest = 1;
        for (int y = 0; y < marks[checked].height(); ++y)
          for (int x = 0; x < marks[checked].width(); ++x)
            strongest = std::max(strongest,
                                 contrastRatio(QColor(marks[checked].pixel(x, y)), colors.surface));
        EXPECT_GE(strongest, 3.0) << (checked ? "checked" : "unchecked");
      }
      EXPECT_NE(marks[0], marks[1]);
    }
  }
}

}  // namespace

// The header's icon buttons take a 48-square slot: with the keyboard focus their ring is a circle
// round the icon (every ring pixel as far from the centre as the slot's half), not a rounded
// square whose corners reach further out, and no second frame is drawn around it.
TEST_F(ButtonKinds, FocusedHeaderIconButtonsShowARoundRing) {
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Theme::instance().setMode(mode);
    CollapsibleHeaderScaffold page(QStringLiteral("Titulek"), new QLabel(QStringLiteral("body")));
    page.setCanGoBack(true);
    auto* action = new QToolButton;
    action->setIcon(makeMaterialIcon(u"filter_list", Theme::instance().colors().onSurfaceVariant));
    action->setIconSize(QSize(24, 24));
    action->setAccessibleName(QStringLiteral("Filtrovat"));
    page.setActions({action});
    page.resize(480, 400);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto* back = page.findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    for (QToolButton* button : {back, action}) {
      SCOPED_TRACE(std::string(mode == ThemeMode::dark ? "dark " : "light ") +
                   button->accessibleName().toStdString());
      button->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      ASSERT_TRUE(button->hasFocus());
      ASSERT_EQ(button->size(), QSize(48, 48));
      const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QColor ring = Theme::instance().colors().primary;
      const QPointF centre(image.width() / 2.0, image.height() / 2.0);
      int ringPixels = 0;
      double farthest = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor pixel(image.pixel(x, y));
          const int off = std::abs(pixel.red() - ring.red()) +
                          std::abs(pixel.green() - ring.green()) +
                          std::abs(pixel.blue() - ring.blue());
          if (off > 40) continue;
          ++ringPixels;
          farthest = std::max(farthest, std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()));
        }
      }
      EXPECT_GT(ringPixels, 60) << "the focus shows";
      EXPECT_LE(farthest, 25.0) << "a corner of the ring reaches out of the circle";
    }
  }
}

// A rounded button smaller than its kind's pill (an icon button in a 32 or 36 square, a 32-high
// text button) keeps round ends with the focus: the sheet would draw a radius larger than half the
// button square, focus frame and all. Each is checked at a corner, which the ring must leave alone,
// and at the middle of its top edge, where the ring shows.
TEST_F(ButtonKinds, FocusedSmallRoundButtonsKeepRoundCorners) {
  struct Case {
    const char* name;
    bool tool;
    QSize size;
  };
  const Case cases[] = {
      {"icon button 32", true, QSize(32, 32)},
      {"icon button 36", true, QSize(36, 36)},
      {"text button 32 high", false, QSize(120, 32)},
  };
  const ColorScheme& colors = Theme::instance().colors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setObjectName(QStringLiteral("roundWindow"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.setStyleSheet(
        QStringLiteral("#roundWindow { background: %1; }").arg(Theme::css(colors.surface)));
    auto* column = new QVBoxLayout(&window);
    QAbstractButton* button = nullptr;
    if (c.tool) {
      auto* tool = new QToolButton;
      tool->setIcon(makeMaterialIcon(u"close", colors.onSurfaceVariant));
      tool->setIconSize(QSize(16, 16));
      button = tool;
    } else {
      auto* push = new QPushButton(QStringLiteral("Zpět"));
      setButtonKind(push, ButtonKind::text);
      button = push;
    }
    button->setFixedSize(c.size);
    column->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto off = [&](QPoint at) {
      const QColor pixel(image.pixel(at));
      return std::abs(pixel.red() - colors.primary.red()) +
             std::abs(pixel.green() - colors.primary.green()) +
             std::abs(pixel.blue() - colors.primary.blue());
    };
    EXPECT_LE(off(QPoint(image.width() / 2, 0)), 40) << "the ring shows at the top";
    EXPECT_GT(off(QPoint(1, 1)), 120) << "the ring's corner is square";
  }
}

namespace {

// Whether some column of `area` is a line: most of its pixels stand out from the area's most
// frequent colour (a frame's edge, a box's side), where an unframed area shows its fill with at
// most a small glyph on it.
bool hasVerticalLine(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb fill = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) most = it.value(), fill = it.key();
  }
  for (int x = area.left(); x <= area.right(); ++x) {
    int off = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (contrastRatio(QColor(image.pixel(x, y)), QColor(fill)) > 1.2) ++off;
    }
    if (off > area.height() * 3 / 4) return true;
  }
  return false;
}

struct FramelessCase {
  const char* name;
  std::function<QWidget*()> make;
  // The area that shows no frame, in the widget's pixels.
  std::function<QRect(QWidget*)> area;
};

}  // namespace

// A date field's calendar arrow sits on the field like a combo box's, not in a bevelled box of its
// own; a tab widget's pages lie on the page, not in a framed box.
TEST_F(ButtonKinds, DateArrowsAndTabPagesDrawNoBoxOfTheirOwn) {
  const FramelessCase cases[] = {
      {"date field",
       [] {
         auto* edit = new QDateEdit(QDate(2026, 7, 10));
         edit->setCalendarPopup(true);
         edit->setFixedWidth(220);
         return edit;
       },
       [](QWidget* w) { return QRect(w->width() - 28, 2, 28, w->height() - 6); }},
      {"tab widget",
       [] {
         auto* tabs = new QTabWidget;
         tabs->addTab(new QLabel(QStringLiteral("Půjčky")), QStringLiteral("Půjčky"));
         tabs->addTab(new QLabel(QStringLiteral("Přílohy")), QStringLiteral("Přílohy"));
         tabs->setFixedSize(300, 160);
         return tabs;
       },
       [](QWidget* w) {
         const int top = static_cast<QTabWidget*>(w)->tabBar()->height() + 4;
         return QRect(0, top, w->width(), w->height() - top);
       }},
  };
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Theme::instance().setMode(mode);
    for (const FramelessCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == ThemeMode::dark ? " dark" : " light"));
      QWidget window;
      auto* column = new QVBoxLayout(&window);
      QWidget* widget = c.make();
      column->addWidget(widget);
      column->addStretch(1);
      window.resize(360, 240);
      window.show();
      QApplication::processEvents();
      const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_FALSE(hasVerticalLine(image, c.area(widget)));
    }
  }
}

// Every text role of the application style, read back from the pixels of a label in both schemes:
// the text is painted in the role's colour whether the role was given before the label was shown
// or while it is, and a live switch of the scheme repaints it in the new scheme's colour.
namespace text_roles {

// The painted pixel farthest from the label's background: the core of its glyphs.
QColor paintedInk(QLabel* label) {
  // Grabbed from the window, over the background the label lies on.
  const QImage shot = label->window()
                          ->grab(QRect(label->mapTo(label->window(), QPoint()), label->size()))
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  const QRgb background = shot.pixel(0, 0);
  QRgb ink = background;
  int farthest = -1;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      const int d = std::abs(qRed(p) - qRed(background)) +
                    std::abs(qGreen(p) - qGreen(background)) +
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
  QLabel* early = new QLabel(QStringLiteral("HHHH"));
  QLabel* late = new QLabel(QStringLiteral("HHHH"));
};

std::unique_ptr<RoleWindow> showRole(TextRole role) {
  auto shown = std::make_unique<RoleWindow>();
  auto* column = new QVBoxLayout(shown->window.get());
  for (QLabel* label : {shown->early, shown->late}) {
    QFont font = Theme::font(TextStyle::TitleLarge);
    font.setPixelSize(40);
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
          << paintedInk(shown->early).name().toStdString() << " for "
          << wanted.name().toStdString();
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

}  // namespace text_roles
