/*
 * Tests the layout rules against windows built to break them. A common window that should pass
 * every rule is checked first, and anything found on it is a problem. Each planted fault then gets
 * a fresh copy of that window, which is shown, laid out, grabbed and checked, and the rule planted
 * for has to be among the results. Rules about a live switch change the application-wide theme or
 * locale themselves and put it back, because all the windows share that state and expect to start
 * in light and Czech.
 */
#include "tools/screens/planted_faults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "l10n/app_localizations.h"
#include "tools/screens/layout_check.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace layout_check {
namespace {

// Serves both as the window's size and as the width reported as asked for, so the clean window
// cannot seem wider than requested.
constexpr int kPlantWidth = 600;

// Several rounds, since handling one event can post another, such as a layout request that leads
// to a resize and a repaint.
void settleWidgets() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The layout hands its widgets to the window as children, so whatever is planted later is deleted
// with the window too.
std::unique_ptr<QWidget> plantWindow() {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("plant"));
  auto* layout = new QVBoxLayout(window.get());
  layout->addWidget(new QLabel(QStringLiteral("Vše v pořádku")));
  auto* ok = new QPushButton(QStringLiteral("Uložit"));
  layout->addWidget(ok);
  // An icon drawn again in each scheme, as every icon is.
  auto* menu = new QToolButton;
  menu->setIconSize(QSize(24, 24));
  // Both sides are well above the 24 px that small-control asks for.
  menu->setFixedSize(48, 48);
  menu->setAutoRaise(true);
  const auto paint = [menu] {
    menu->setIcon(makeMaterialIcon(u"menu_open", Theme::instance().colors().onSurface));
  };
  paint();
  // `menu` is the connection's context: the theme outlives the window, and the connection must end
  // with the button that the lambda points to.
  QObject::connect(&Theme::instance(), &Theme::changed, menu, paint);
  layout->addWidget(menu);
  layout->addStretch();
  window->resize(kPlantWidth, 400);
  return window;
}

// A live switch to the dark scheme and what the theme rule finds after it.
QList<LayoutFault> switchToDark(QWidget* w, const QImage&) {
  // A copy taken before the switch, because the check needs the light colours once the theme is
  // already dark.
  const ColorScheme before = Theme::instance().colors();
  Theme::instance().setMode(ThemeMode::dark);
  settleWidgets();
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QList<LayoutFault> faults = checkThemeSwitch(w, shot, before, Theme::instance().colors());
  Theme::instance().setMode(ThemeMode::light);
  settleWidgets();
  return faults;
}

// A plant without `after` is judged by the static rules; one with it is judged by what `after`
// returns alone.
struct Plant {
  // Compared with LayoutFault::rule, so it must be spelled exactly as the check reports it.
  const char* rule;
  // Plants the fault in the window; `after` runs once it is shown (a live switch), and answers the
  // faults of the rules that need a before and an after.
  std::function<void(QWidget*)> plant;
  std::function<QList<LayoutFault>(QWidget*, const QImage&)> after = {};
};

QList<Plant> plants() {
  return {
      {"text-clipped",
       [](QWidget* w) {
         auto* label = new QLabel(QStringLiteral("Tenhle text se do šedesáti bodů nevejde"), w);
         label->setFixedWidth(60);
         w->layout()->addWidget(label);
       }},
      {"text-clipped",
       [](QWidget* w) {
         auto* button = new QPushButton(QStringLiteral("Přidat novou událost do deníku"), w);
         button->setFixedWidth(90);
         w->layout()->addWidget(button);
       }},
      {"small-control",
       [](QWidget* w) {
         auto* button = new QPushButton(w);
         button->setFixedSize(16, 16);
         w->layout()->addWidget(button);
       }},
      {"zero-size",
       [](QWidget* w) {
         auto* strip = new QWidget(w);
         // Placed by hand, outside the layout, which would otherwise give the strip a width of its
         // own.
         strip->setGeometry(10, 300, 0, 30);
         strip->show();
       }},
      {"overlap",
       [](QWidget* w) {
         auto* a = new QLabel(QStringLiteral("jedna"), w);
         auto* b = new QLabel(QStringLiteral("dva"), w);
         // The first label covers x 20 to 140 and y 300 to 330, the second x 60 to 180 and y 310
         // to 340, so they share 80 by 20 px.
         a->setGeometry(20, 300, 120, 30);
         b->setGeometry(60, 310, 120, 30);
         a->show();
         b->show();
       }},
      {"sideways-scroll",
       [](QWidget* w) {
         auto* area = new QScrollArea(w);
         auto* wide = new QWidget;
         wide->setMinimumSize(2000, 40);
         area->setWidget(wide);
         area->setFixedHeight(80);
         w->layout()->addWidget(area);
       }},
      {"sideways-scroll",
       [](QWidget* w) {
         auto* row = new QLabel(QStringLiteral("široký"), w);
         // The layout passes this minimum on to the window, which then cannot be 600 px wide and
         // also exceeds the 1280 limit.
         row->setMinimumWidth(1500);
         w->layout()->addWidget(row);
       }},
      {"outside-markup",
       [](QWidget* w) {
         // A QLabel guesses its text format by default, so the tags make it rich text even after a
         // plain word.
         auto* label =
             new QLabel(QStringLiteral("Karolína ") + QString::fromUtf8(kOutsideMarkupName), w);
         w->layout()->addWidget(label);
       }},
      {"contrast",
       [](QWidget* w) {
         auto* label = new QLabel(QStringLiteral("Bílé na bílém"), w);
         // About 1.1:1, below even the 3:1 allowed for large text.
         label->setStyleSheet(QStringLiteral("color: #f4f4f4; background: #ffffff;"));
         w->layout()->addWidget(label);
       }},
      {"contrast",
       [](QWidget* w) {
         auto* button = new QPushButton(QStringLiteral("Odeslat"), w);
         // Two blues at about 1.3:1: here the colours are clearly tinted, unlike the near-white
         // pair above.
         button->setStyleSheet(QStringLiteral("color: #2a7de1; background: #2196f3;"));
         w->layout()->addWidget(button);
       }},
      {"checked-state",
       [](QWidget* w) {
         auto* button = new QPushButton(QStringLiteral("Týden"), w);
         button->setCheckable(true);
         button->setStyleSheet(QStringLiteral(
             "QPushButton, QPushButton:checked { background: #2196f3; color: white; }"));
         w->layout()->addWidget(button);
       }},
      {"stale-language",
       [](QWidget* w) {
         // The text is picked once, while the locale is Czech, and nothing sets it again after the
         // switch.
         auto* label = new QLabel(tr2("Moje karma", "My karma"), w);
         w->layout()->addWidget(label);
       },
       [](QWidget* w, const QImage&) {
         AppLocalizations::setLocale(QStringLiteral("en"));
         QCoreApplication::sendPostedEvents();
         settleWidgets();
         // What a caller of the check collected while the texts were made.
         const QSet<QString> cs{QStringLiteral("Moje karma")};
         const QSet<QString> en{QStringLiteral("My karma")};
         QList<LayoutFault> faults = checkLanguage(w, QStringLiteral("en"), cs, en);
         AppLocalizations::setLocale(QStringLiteral("cs"));
         QCoreApplication::sendPostedEvents();
         return faults;
       }},
      {"stale-theme",
       [](QWidget* w) {
         auto* list = new QLabel(QStringLiteral("Sekce"), w);
         // Makes the stale background large enough to count as a large part of the widget.
         list->setMinimumHeight(160);
         // Colours taken once, as a view that ignores the theme's switch keeps them.
         list->setStyleSheet(QStringLiteral("background: %1; color: white;")
                                 .arg(Theme::instance().colors().surfaceContainerLow.name()));
         w->layout()->addWidget(list);
       },
       switchToDark},
      {"stale-theme",
       [](QWidget* w) {
         // A small icon drawn once in the text colour, as a button that ignores the switch keeps
         // it: too few pixels for the surfaces' rule.
         auto* button = new QToolButton(w);
         // Same glyph and size as the clean window's button, but without the connection to
         // Theme::changed, which is the only difference the rule has to notice.
         button->setIcon(makeMaterialIcon(u"menu_open", Theme::instance().colors().onSurface));
         button->setIconSize(QSize(24, 24));
         button->setFixedSize(48, 48);
         button->setAutoRaise(true);
         w->layout()->addWidget(button);
       },
       switchToDark},
  };
}

// The rules that need no switch. `shot` must show the window in its present state, as colours are
// read from it.
QList<LayoutFault> allFaults(QWidget* window, const QImage& shot) {
  QList<LayoutFault> faults = checkWindow(window, shot, kPlantWidth);
  faults << checkCheckables(window);
  return faults;
}

}  // namespace

// Needs a running QApplication. Theme and locale are pinned first, since the plants take their
// colours and texts from them.
QStringList selfTest() {
  Theme::instance().setMode(ThemeMode::light);
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QStringList problems;
  {
    std::unique_ptr<QWidget> clean = plantWindow();
    clean->show();
    settleWidgets();
    const QImage shot = clean->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<LayoutFault> faults = allFaults(clean.get(), shot);
    const ColorScheme light = Theme::instance().colors();
    Theme::instance().setMode(ThemeMode::dark);
    settleWidgets();
    faults << checkThemeSwitch(clean.get(),
                               clean->grab().toImage().convertToFormat(QImage::Format_RGB32), light,
                               Theme::instance().colors());
    Theme::instance().setMode(ThemeMode::light);
    // The label's text is in the Czech set and the language is Czech, so a correct rule stays
    // silent.
    faults << checkLanguage(clean.get(), QStringLiteral("cs"), {QStringLiteral("Vše v pořádku")},
                            {QStringLiteral("All fine")});
    for (const LayoutFault& fault : faults)
      problems << QStringLiteral("the clean window is reported: %1").arg(fault.text());
  }
  for (const Plant& plant : plants()) {
    std::unique_ptr<QWidget> window = plantWindow();
    // Planted before the window is shown, so that the first layout already includes the fault.
    plant.plant(window.get());
    window->show();
    settleWidgets();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<LayoutFault> faults =
        plant.after ? plant.after(window.get(), shot) : allFaults(window.get(), shot);
    // Faults of other rules are tolerated here, as one plant may break several; they are only
    // listed when the expected one is absent.
    const bool found = std::any_of(faults.cbegin(), faults.cend(), [&](const LayoutFault& f) {
      return f.rule == QLatin1String(plant.rule);
    });
    if (!found) {
      QStringList seen;
      for (const LayoutFault& f : faults) seen << f.text();
      window->grab().save(QStringLiteral("/tmp/plant-%1.png").arg(QLatin1String(plant.rule)));
      problems << QStringLiteral("a planted %1 fault is not found (found: %2)")
                      .arg(QLatin1String(plant.rule), seen.isEmpty()
                                                          ? QStringLiteral("nothing")
                                                          : seen.join(QLatin1String("; ")));
    }
  }
  return problems;
}

}  // namespace layout_check
