// The wheel over a value field of a scrolling page: unfocused, the field keeps its value and the
// page scrolls; focused, the wheel steps the value as before. One row per kind of field the
// application style guards, and a scroll bar, which is the page's own wheel.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "support/user_wheel.h"
#include "support/wait_until.h"
#include "widgets/common/app_style.h"
#include "widgets/common/theme.h"

namespace value_field_wheel_test {

// Turns the wheel once over a field in the middle of a scrolling page and looks at what moved, the
// field's value or the page. Each row of kinds() pairs a factory with a reader for the same widget
// class, and the two parameterized tests run once per row. ScrollingPage takes the made field,
// scrolls it into view and keeps the focus off it; the focused test then gives it the focus
// itself.
struct FieldKind {
  const char* name;
  std::function<QWidget*()> make;
  std::function<QVariant(QWidget*)> value;
};

// Serves both the slider and the dial, which share this base class. The cast is unchecked, so a
// reader must only get the widget its own row made.
QVariant sliderValue(QWidget* w) { return static_cast<QAbstractSlider*>(w)->value(); }

// The rows hold functions, not widgets: listing them creates no QWidget, which would need a
// running QApplication, and each test gets a fresh field.
QList<FieldKind> kinds() {
  return {
      {"choice",
       [] {
         auto* combo = new QComboBox;
         for (int year = 2020; year <= 2026; ++year) combo->addItem(QString::number(year));
         // Index 3 of 0 to 6, the year 2023. The rows start away from their ends, so a step in
         // either direction would show.
         combo->setCurrentIndex(3);
         return combo;
       },
       [](QWidget* w) { return QVariant(static_cast<QComboBox*>(w)->currentIndex()); }},
      {"number",
       [] {
         auto* spin = new QSpinBox;
         spin->setRange(0, 100);
         spin->setValue(50);
         return spin;
       },
       [](QWidget* w) { return QVariant(static_cast<QSpinBox*>(w)->value()); }},
      {"decimal",
       [] {
         auto* spin = new QDoubleSpinBox;
         spin->setRange(0, 100);
         spin->setValue(50);
         return spin;
       },
       [](QWidget* w) { return QVariant(static_cast<QDoubleSpinBox*>(w)->value()); }},
      {"date",
       [] {
         auto* date = new QDateEdit(QDate(2026, 7, 15));
         return date;
       },
       [](QWidget* w) { return QVariant(static_cast<QDateEdit*>(w)->date()); }},
      {"slider",
       [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
       },
       sliderValue},
      {"dial",
       [] {
         auto* dial = new QDial;
         dial->setRange(0, 100);
         dial->setValue(50);
         return dial;
       },
       sliderValue},
  };
}

// A page taller than its window with the field in its middle.
struct ScrollingPage {
  std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
  QWidget* field = nullptr;

  // Takes over a field without a parent: the layout hands it to the content and the scroll area
  // owns the content, so `field` is valid only as long as `area`.
  explicit ScrollingPage(QWidget* made) : field(made) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addSpacing(600);
    layout->addWidget(field);
    layout->addSpacing(600);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->resize(300, 400);
    area->show();
    // Must follow show(), when the layout has given the bar its range; before that the value would
    // be clamped. At 400 the window shows content rows 400 to 800, with the field near 600.
    area->verticalScrollBar()->setValue(400);
    // A shown window focuses its first field; the pointer only passes over this one.
    area->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }

  // In Qt's units 120 is one notch of a common wheel; the negative sign turns it down, so the
  // page's scroll value grows.
  void wheelOverField() { testing_support::userWheel(field, -120); }
};

class ValueFieldWheelTest : public ::testing::TestWithParam<FieldKind> {
 protected:
  // Runs before a test makes its field, so the field is created with the application style in
  // place.
  void SetUp() override { Theme::instance().apply(); }
};

TEST_P(ValueFieldWheelTest, UnfocusedTheWheelScrollsThePageAndLeavesTheValue) {
  ScrollingPage page(GetParam().make());
  ASSERT_TRUE(AppStyle::isValueField(page.field));
  // With the focus the field would rightly step its value, and the checks below would mean
  // nothing.
  ASSERT_FALSE(page.field->hasFocus());
  const QVariant before = GetParam().value(page.field);
  const int scrolled = page.area->verticalScrollBar()->value();
  page.wheelOverField();
  EXPECT_EQ(GetParam().value(page.field), before);
  EXPECT_FALSE(page.field->hasFocus()) << "the wheel gave the field the focus";
  // An unchanged value alone would also pass if the wheel event were swallowed; the moved page
  // shows that it was passed on.
  EXPECT_GT(page.area->verticalScrollBar()->value(), scrolled) << "the page did not scroll";
}

TEST_P(ValueFieldWheelTest, FocusedTheWheelStepsTheValue) {
  ScrollingPage page(GetParam().make());
  page.area->activateWindow();
  page.field->setFocus(Qt::OtherFocusReason);
  // hasFocus() holds only in the active window, and activation may come later from the window
  // system.
  ASSERT_TRUE(testing_support::waitUntil([&] { return page.field->hasFocus(); }));
  const QVariant before = GetParam().value(page.field);
  page.wheelOverField();
  // Only a difference is asked for, since direction and step depend on the kind: turned down, a
  // combo box goes to the next index while a spin box counts down.
  EXPECT_NE(GetParam().value(page.field), before);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ValueFieldWheelTest, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<FieldKind>& info) {
                           // Becomes part of the test's name, so each row's name must be unique
                           // and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// A scroll bar derives from QAbstractSlider just as the slider and the dial do, so a test for that
// base class alone would wrongly count it as a value field.
TEST(ValueFieldWheel, AScrollBarIsNoValueFieldAndKeepsItsWheel) {
  Theme::instance().apply();
  QScrollBar bar(Qt::Vertical);
  EXPECT_FALSE(AppStyle::isValueField(&bar));
}

}  // namespace value_field_wheel_test
