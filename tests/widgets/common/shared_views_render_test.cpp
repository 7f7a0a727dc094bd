// Every shared view renders offscreen in both themes and both languages, looks different in light
// and dark, and names its interactive controls for assistive technology. The renders are left as
// PNG files in the build tree (widget_renders/ next to the test binary) for a look by eye.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "support/test_home.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widget_test_support.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/avatar.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/chip.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/network_snack_bar.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/theme.h"
#include "widgets/common/video_upload_progress_dialog.h"

namespace {

using widget_test::meanLuminance;

// Picks the text by the language set at the moment of the call. The result doesn't change
// afterwards, so it must be called after setLocale, as the builders below are.
QString tr2(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// The card has no parent yet; the layout or wrapper that receives it takes it over. Its font is
// read from the theme now, so the theme must be set before.
QFrame* card(const QString& title, const QString& subtitle) {
  auto* frame = new QFrame();
  frame->setProperty("role", "card");
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 12, 16, 12);
  auto* avatar = new Avatar();
  avatar->setName(title);
  row->addWidget(avatar);
  auto* texts = new QVBoxLayout();
  auto* head = new QLabel(title);
  head->setFont(Theme::font(TextStyle::TitleMedium));
  auto* sub = new QLabel(subtitle);
  sub->setProperty("role", "secondary");
  texts->addWidget(head);
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  return frame;
}

// Writes a real 64 by 48 picture of one colour and returns its path. The file is closed when the
// function returns, so a caller can read all of it at once. Using a name again overwrites the old
// picture.
QString writePng(const QString& name, QColor color) {
  const QString path = testing_support::testHome() + u'/' + name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(widget_test::pngBytes(color, QSize(64, 48)));
  return path;
}

// A window with a page of cards: the background most overlays are shown over.
QWidget* pageWindow() {
  auto* window = new QWidget();
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  column->addWidget(card(QStringLiteral("Jan Novák"), tr2("Oddíl Sokoli", "Falcons group")));
  column->addWidget(card(QStringLiteral("Eva Malá"), tr2("Oddíl Vlci", "Wolves group")));
  // The stretch takes the spare height, so the cards stay at the top at their natural size.
  column->addStretch(1);
  return window;
}

// One view to draw. The name becomes part of the PNG's file name, so it must be unique and fit for
// a path. build is called four times, for two languages in two themes, and has to return new
// widgets at each call.
struct ViewCase {
  const char* name;
  // Builds a window (deleted by the test); may open overlays on it.
  std::function<QWidget*()> build;
};

// Keeps pending refreshes of the render from outliving the test.
ChangeNotifier* refreshGate() {
  // Made at the first call, when the application object must exist, and owned by it. The renders
  // share this one gate.
  static ChangeNotifier* gate = new ChangeNotifier(qApp);
  return gate;
}

// Suspends until the gate's next changed signal. One notification releases whoever is waiting at
// that time.
QCoro::Task<void> waitForGate() { co_await qCoro(refreshGate(), &ChangeNotifier::changed); }

// Only lists the builders. Nothing is created until render calls one, so texts and colours are
// taken from the language and theme that render has just set.
std::vector<ViewCase> viewCases() {
  return {
      {"offline", [] { return static_cast<QWidget*>(new OfflineWidget([] {})); }},
      {"scaffold",
       [] {
         auto* body = new QWidget();
         auto* column = new QVBoxLayout(body);
         column->setContentsMargins(16, 0, 16, 16);
         for (int i = 0; i < 6; ++i) {
           column->addWidget(
               card(QStringLiteral("Táborník %1").arg(i + 1), tr2("Body: 12", "Points: 12")));
         }
         auto* scaffold = new CollapsibleHeaderScaffold(tr2("Táborníci", "Campers"), body);
         scaffold->setCanGoBack(true);
         auto* search = new QToolButton();
         search->setIcon(makeMaterialIcon(QStringLiteral("search"),
                                          Theme::instance().colors().onSurfaceVariant));
         // A button with only an icon has no text to be announced. Without this name
         // unnamedControls would report it, since the Tab key reaches it.
         search->setAccessibleName(tr2("Hledat", "Search"));
         auto* more = new QToolButton();
         more->setIcon(makeMaterialIcon(QStringLiteral("more_vert"),
                                        Theme::instance().colors().onSurfaceVariant));
         more->setAccessibleName(tr2("Další", "More"));
         scaffold->setActions({search, more});
         auto* fab = new QPushButton();
         fab->setIcon(makeMaterialIcon(QStringLiteral("add"),
                                       Theme::instance().colors().onPrimaryContainer));
         fab->setAccessibleName(tr2("Přidat", "Add"));
         // The colour is copied into the style sheet as text, so the button keeps the theme it was
         // built in; each render builds a new one. A radius of 16 on 56 pixels gives a rounded
         // square, as a circle would need 28.
         fab->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; background: %1; }")
                                .arg(Theme::css(Theme::instance().colors().primaryContainer)));
         fab->setFixedSize(56, 56);
         scaffold->setFloatingActionButton(fab);
         return static_cast<QWidget*>(scaffold);
       }},
      {"adaptive_page",
       [] {
         auto* form = new QWidget();
         auto* column = new QVBoxLayout(form);
         auto* field = new QLineEdit();
         field->setPlaceholderText(tr2("Název", "Name"));
         field->setAccessibleName(tr2("Název", "Name"));
         column->addWidget(field);
         auto* save = new QPushButton(tr2("Uložit", "Save"));
         column->addWidget(save, 0, Qt::AlignRight);
         column->addStretch(1);
         return static_cast<QWidget*>(new AdaptivePage(form, AdaptivePage::kFormWidth));
       }},
      {"snack_bar",
       [] {
         QWidget* window = pageWindow();
         SnackBarOptions options;
         options.text = tr2("Událost byla uložena", "The event was saved");
         options.actionLabel = tr2("Zpět", "Undo");
         // Far longer than the 300 ms render waits, so the bar is still there when the picture is
         // taken.
         options.duration = std::chrono::seconds(30);
         SnackBarHost::of(window)->show(options);
         return window;
       }},
      {"network_snack_bar",
       [] {
         QWidget* window = pageWindow();
         showNetworkSnackBar(window,
                             std::runtime_error("Bez připojení k serveru — GET /api/v2/events"));
         return window;
       }},
      {"bottom_sheet",
       [] {
         QWidget* window = pageWindow();
         auto* content = new QWidget();
         auto* column = new QVBoxLayout(content);
         column->setContentsMargins(24, 0, 24, 24);
         auto* title = new QLabel(tr2("Seřadit podle", "Sort by"));
         title->setFont(Theme::font(TextStyle::TitleLarge));
         column->addWidget(title);
         auto* chips = new QHBoxLayout();
         for (const char* name : {"Jméno", "Body", "Oddíl"}) {
           auto* chip = new Chip(QString::fromUtf8(name));
           chip->setCheckable(true);
           // Compared as std::string because == on two char pointers would compare addresses, not
           // letters. Only the middle chip ends up checked.
           chip->setChecked(std::string(name) == "Body");
           chips->addWidget(chip);
         }
         chips->addStretch(1);
         column->addLayout(chips);
         column->addWidget(new QPushButton(tr2("Použít", "Apply")), 0, Qt::AlignRight);
         column->addStretch(1);
         // The builder must return its window while the sheet is still open, so the task is handed
         // to spawn and not awaited. The sheet may take between a quarter and nine tenths of the
         // height, and starts at half.
         spawn(showModalBottomSheet(window, content, {0.5, 0.25, 0.9}), QStringLiteral("test"));
         return window;
       }},
      {"confirm_dialog",
       [] {
         QWidget* window = pageWindow();
         spawn(showConfirmDialog(window, {tr2("Smazat událost?", "Delete the event?"),
                                          tr2("Tuto akci nelze vrátit.", "This cannot be undone."),
                                          tr2("Smazat", "Delete"),
                                          {},
                                          true}),
               QStringLiteral("test"));
         return window;
       }},
      {"text_input_dialog",
       [] {
         QWidget* window = pageWindow();
         TextInputDialogOptions options;
         options.title = tr2("Nový komentář", "New comment");
         options.placeholder = tr2("Komentář", "Comment");
         options.initialText = QStringLiteral("Super výlet!");
         // As with the other dialogs here, nobody answers; the dialog stays open for the picture
         // and goes when its window is deleted.
         spawn(showTextInputDialog(window, options), QStringLiteral("test"));
         return window;
       }},
      {"upload_progress",
       [] {
         QWidget* window = pageWindow();
         // The window owns the value, which therefore lives on after this builder returns, while
         // the dialog still reads it. A local variable would be gone by then.
         auto* progress = new UploadProgressValue(window);
         progress->setValue(0.42);
         showAttachmentVideoUploadProgress(window, progress);
         return window;
       }},
      {"chips_and_badges",
       [] {
         auto* window = new QWidget();
         auto* row = new QHBoxLayout(window);
         row->setContentsMargins(16, 16, 16, 16);
         auto* filter = new Chip(tr2("Moje", "Mine"));
         filter->setCheckable(true);
         filter->setChecked(true);
         row->addWidget(filter);
         auto* assist = new Chip(tr2("Obnovit", "Refresh"));
         assist->setIcon(QStringLiteral("refresh"));
         row->addWidget(assist);
         row->addWidget(new Chip(tr2("Vše", "All")));
         auto* badge = new Badge();
         badge->setCount(5);
         row->addWidget(badge);
         auto* many = new Badge();
         // A four-digit count next to a one-digit one, so the picture shows what a long number
         // does to the badge.
         many->setCount(1200);
         row->addWidget(many);
         row->addStretch(1);
         return window;
       }},
      {"swipe_card",
       [] {
         auto* window = new QWidget();
         auto* column = new QVBoxLayout(window);
         column->setContentsMargins(16, 16, 16, 16);
         auto* swiped =
             new SwipeDismissCard(card(QStringLiteral("Petr Dlouhý"), tr2("Výpůjčka", "Loan")));
         auto* still =
             new SwipeDismissCard(card(QStringLiteral("Jana Krátká"), tr2("Výpůjčka", "Loan")));
         column->addWidget(swiped);
         column->addWidget(still);
         column->addStretch(1);
         // The drag below needs a card that is shown and laid out, so the window gets its size
         // here and not in render. At 420 pixels it is above the limit of 400, and render leaves
         // it alone.
         window->resize(420, 240);
         window->show();
         QApplication::processEvents();
         // A press and a move of 100 pixels to the left, with no release: the card stays caught in
         // the middle of a swipe while the picture is taken. The second card isn't touched, for
         // comparison.
         widget_test::sendMouse(swiped, QEvent::MouseButtonPress, QPointF(300, 20));
         widget_test::sendMouse(swiped, QEvent::MouseMove, QPointF(200, 20), Qt::NoButton);
         return static_cast<QWidget*>(window);
       }},
      {"pull_to_refresh",
       [] {
         auto* list = new QListWidget();
         for (int i = 0; i < 12; ++i) list->addItem(QStringLiteral("Položka %1").arg(i + 1));
         list->setAccessibleName(tr2("Seznam", "List"));
         auto* pull = new PullToRefresh(list);
         // The refresh can't finish before the gate is notified, which happens after the last
         // render. So it is still running in each picture.
         pull->setOnRefresh([]() -> QCoro::Task<void> { return waitForGate(); });
         // Starts the refresh directly, without a pull gesture. It is spawned because waiting for
         // it here would never end.
         spawn(pull->refresh(), QStringLiteral("test"));
         return static_cast<QWidget*>(pull);
       }},
      {"avatars",
       [] {
         auto* window = new QWidget();
         auto* row = new QHBoxLayout(window);
         row->setContentsMargins(16, 16, 16, 16);
         // Two words, one word in lower case, letters with diacritics and an empty name: the
         // inputs an avatar without a picture has to cope with.
         for (const char* name : {"Jan Novák", "eva", "Ondřej Šťastný", ""}) {
           auto* avatar = new Avatar();
           avatar->setName(QString::fromUtf8(name));
           avatar->setDiameter(48);
           row->addWidget(avatar);
         }
         auto* pictured = new Avatar();
         pictured->setName(QStringLiteral("Foto Grafie"));
         pictured->setDiameter(48);
         // A picture the cache holds already: nothing is downloaded.
         const QUrl picture(QStringLiteral("https://pictures.invalid/avatar.png"));
         QFile png(writePng("avatar.png", QColor(0xFF, 0x98, 0x00)));
         png.open(QIODevice::ReadOnly);
         // The bytes must be in the cache, under the same address, before setImageUrl asks for
         // them. The host ends in .invalid, a reserved name that doesn't resolve, so a download
         // could not supply the picture instead.
         ImageCache::shared().store(picture, png.readAll());
         pictured->setImageUrl(picture);
         row->addWidget(pictured);
         row->addStretch(1);
         return window;
       }},
      {"network_images",
       [] {
         auto* window = new QWidget();
         auto* row = new QHBoxLayout(window);
         row->setContentsMargins(16, 16, 16, 16);
         auto* placeholder = new NetworkImageView();
         auto* failed = new NetworkImageView();
         // Nothing here writes this file, so loading it fails and the view shows its error state.
         // The first view gets no source at all, and the third a picture that exists.
         failed->setSource(QUrl::fromLocalFile(testing_support::testHome() + "/missing.png"));
         auto* loaded = new NetworkImageView();
         loaded->setPickedFile(writePng("photo.png", QColor(0x4C, 0xAF, 0x50)));
         for (auto* view : {placeholder, failed, loaded}) {
           view->setCornerRadius(12);
           row->addWidget(view);
         }
         return window;
       }},
      {"immersive", [] { return static_cast<QWidget*>(new ImmersiveMode(new OfflineWidget())); }},
  };
}

// Theme and language come first because the builders read both while they create their widgets.
// Both settings are global and stay as they are after the call. With keep, the window goes to the
// caller, who must delete it; without it, the window is deleted here.
QImage render(const ViewCase& view, bool dark, bool english, QWidget** keep = nullptr) {
  Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
  AppLocalizations::setLocale(english ? QStringLiteral("en") : QStringLiteral("cs"));
  // Handles what the change of theme and language has queued before the new view is built.
  QApplication::processEvents();
  QWidget* window = view.build();
  // A view wider than 400 pixels keeps its size, such as swipe_card with its 420; a narrower one
  // is set to 480 by 420.
  window->resize(window->width() > 400 ? window->size() : QSize(480, 420));
  window->show();
  QTest::qWait(300);  // the opening slides have run
  // The picture includes the window's children, and with them the overlays opened on it.
  const QImage image = window->grab().toImage();
  if (keep) {
    *keep = window;
  } else {
    delete window;
  }
  return image;
}

// Returns the class names of the visible widgets that the Tab key can reach but that have no
// accessible name. An empty list means that the view passes.
QStringList unnamedControls(QWidget* window) {
  QStringList unnamed;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Visibility is judged relative to the window, and widgets that are windows themselves are
    // left out, as they are not part of this view.
    if (!w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus) || w->isWindow()) continue;
    if (qobject_cast<QScrollArea*>(w->parentWidget())) continue;  // viewports
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    // A widget without an accessible interface counts as unnamed, and so does a name made of
    // spaces only.
    if (!face || face->text(QAccessible::Name).trimmed().isEmpty()) {
      unnamed << QString::fromLatin1(w->metaObject()->className());
    }
  }
  return unnamed;
}

TEST(SharedViewsRender, EveryViewInBothThemesAndLanguages) {
  const QString dir = widget_test::renderDir();
  for (const ViewCase& view : viewCases()) {
    for (bool english : {false, true}) {
      QWidget* window = nullptr;
      // The light window is kept so that its controls can be checked while its language is still
      // set. Names are checked in each language, but only in the light theme.
      const QImage light = render(view, false, english, &window);
      const QStringList unnamed = unnamedControls(window);
      EXPECT_TRUE(unnamed.isEmpty()) << view.name << ": " << unnamed.join(", ").toStdString();
      // render handed this window over, so it is deleted here, before the dark one is built.
      delete window;
      const QImage dark = render(view, true, english);
      for (const QImage* image : {&light, &dark}) {
        // An empty picture can be neither saved nor measured, so the test stops here and doesn't
        // just note the failure.
        ASSERT_FALSE(image->isNull()) << view.name;
        EXPECT_GT(image->width(), 0);
        // The name is put together from view, language and theme, for example
        // offline_cs_light.png, so the four pictures of a view don't overwrite each other.
        image->save(QStringLiteral("%1/%2_%3_%4.png")
                        .arg(dir, QString::fromLatin1(view.name), english ? "en" : "cs",
                             image == &light ? "light" : "dark"));
      }
      // A view that ignores the theme has the same mean in both pictures and fails. The gap must
      // be more than 40: means of 200 and 170 would not be enough, 200 and 150 would.
      EXPECT_GT(meanLuminance(light), meanLuminance(dark) + 40) << view.name;
    }
  }
  // The pull_to_refresh view was built four times, and each left a refresh waiting at the gate.
  // One notification releases them all, and the short wait gives them time to finish before the
  // test ends.
  refreshGate()->notifyListeners();
  QTest::qWait(20);
}

}  // namespace
