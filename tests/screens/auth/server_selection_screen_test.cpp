// The server selection screen: the public list from the download host, choosing an entry or a
// custom address, storing the choice, and its place on the navigation stack.

#include "screens/auth/server_selection_screen.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTcpServer>
#include <QToolButton>

#include "screens/auth/sign_in_screens_env.h"
#include "support/scripted_server.h"

using sign_in_test::button;
using sign_in_test::waitFor;

namespace {

using Entry = ServerSelectionScreen::ServerEntry;

// A host that takes requests and never answers.
class SilentHost {
 public:
  // The silent reply is registered as the fallback, so whatever path is asked for is accepted,
  // recorded and left open. To the screen this looks like a live connection, not a refused one.
  SilentHost() {
    testing_support::ScriptedReply never;
    never.never = true;
    // The reply is captured by value because the callback outlives this constructor and its local.
    _server.fallback([never](const testing_support::RecordedRequest&) { return never; });
  }
  QString origin() const { return _server.baseUrl(); }
  // Tests poll this count to learn that the download is really under way before they act on it.
  int requests() const { return int(_server.requests().size()); }

 private:
  testing_support::ScriptedServer _server;
};

class ServerSelectionScreenTest : public sign_in_test::SignInScreensEnv {
 protected:
  // Opening the screen starts the download, so the list's reply has to be scripted before this
  // call. It returns once loading is over, when the entries are final.
  ServerSelectionScreen* openLoaded() {
    auto* screen = open<ServerSelectionScreen>(QStringLiteral("/server-selection"));
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    return screen;
  }

  // The radio buttons of the list entries, in their order (the custom address excluded).
  static QStringList entryTitles(ServerSelectionScreen* screen) {
    QStringList titles;
    for (auto* radio : screen->findChildren<QRadioButton*>()) {
      if (radio->isVisibleTo(screen) && radio->text() != QStringLiteral("Vlastní adresa")) {
        titles << radio->accessibleName() + QStringLiteral(" | ") + radio->accessibleDescription();
      }
    }
    return titles;
  }

  static QRadioButton* radio(ServerSelectionScreen* screen, const QString& name) {
    for (auto* r : screen->findChildren<QRadioButton*>()) {
      // The match is on the accessible name, which holds the server's name unescaped. The button's
      // text doubles each ampersand and would not compare equal.
      if (r->accessibleName() == name && r->isVisibleTo(screen)) return r;
    }
    return nullptr;
  }

  static QLineEdit* customField(ServerSelectionScreen* screen) {
    return sign_in_test::field(screen, QStringLiteral("Adresa serveru"));
  }

  void scriptList(int status, QByteArray body) {
    server.scriptNext(devserver::Method::Get, QStringLiteral("/servers.json"),
                      {status, std::move(body), "application/json", {}});
  }
};

}  // namespace

TEST_F(ServerSelectionScreenTest, ListFromTheDownloadHost) {
  // The built-in server is an https origin: named with its scheme, as every server is.
  const QString builtIn = QStringLiteral("Orvik (") + ApiConfig::defaultBaseUrl() +
                          QStringLiteral(") | ") + ApiConfig::defaultBaseUrl();
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    QStringList shown;
  };
  // Each row pairs a reply with the entries it must lead to. The first row carries a well-formed
  // list under status 500, which shows that the status is enough to discard a body. A reply
  // without a usable entry falls back to the built-in server alone.
  const Case cases[] = {
      {"failure status", 500, R"({"servers":[{"name":"A","url":"https://a.cz"}]})", {builtIn}},
      {"not JSON", 200, "<html>servers</html>", {builtIn}},
      {"servers not a list", 200, R"({"servers":{"name":"A","url":"https://a.cz"}})", {builtIn}},
      {"no entries", 200, R"({"servers":[]})", {builtIn}},
      {"all without a URL",
       200,
       R"({"servers":[{"name":"A"},{"name":"B","url":""},{"name":"C","url":null}]})",
       {builtIn}},
      {"two valid entries",
       200,
       R"({"servers":[{"name":"Tábor Sever","url":"https://sever.cz"},{"name":"Jih","url":"https://jih.cz"}]})",
       {QStringLiteral("Tábor Sever | https://sever.cz"), QStringLiteral("Jih | https://jih.cz")}},
      {"odd members, in their order",
       200,
       R"({"servers":[7,{"url":"https://bez-jmena.cz"},"x",{"name":5,"url":"https://cislo.cz"},{"name":"<b>A&B</b>","url":"https://ab.cz"}]})",
       {QStringLiteral(" | https://bez-jmena.cz"), QStringLiteral("5 | https://cislo.cz"),
        QStringLiteral("<b>A&B</b> | https://ab.cz")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scriptList(c.status, c.body);
    ServerSelectionScreen* screen = openLoaded();
    EXPECT_EQ(entryTitles(screen), c.shown);
    // Going to the plain root page between rows means the next openLoaded() navigates to the
    // screen anew, and so loads the reply scripted for that row.
    router->go(QStringLiteral("/"));
    QApplication::processEvents();
  }
  // A server name is plain text: neither markup nor a mnemonic.
  scriptList(200, R"({"servers":[{"name":"<b>A&B</b>","url":"https://ab.cz"}]})");
  ServerSelectionScreen* screen = openLoaded();
  QRadioButton* entry = radio(screen, QStringLiteral("<b>A&B</b>"));
  ASSERT_NE(entry, nullptr);
  // Qt reads a single "&" in a button's text as a mnemonic marker, so it must be doubled to appear
  // as itself. The tags stay in the text as ordinary characters.
  EXPECT_EQ(entry->text(), QStringLiteral("<b>A&&B</b>"));
}

TEST_F(ServerSelectionScreenTest, TheListComesWithoutTheServerClientsToken) {
  // The token is stored before the screen opens. Without one, a missing Authorization header would
  // prove nothing.
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("tajny-token"));
  openLoaded();
  // This fatal check also guards the loop below, whose expectations would not run at all if the
  // list had not been requested.
  ASSERT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/servers.json")), 1);
  for (const auto& request : server.requests()) {
    if (request.path == QStringLiteral("/servers.json")) {
      EXPECT_TRUE(request.header("Authorization").isEmpty());
      // A User-Agent other than the device's shows that the list is not fetched with the server
      // client's headers.
      EXPECT_NE(request.header("User-Agent"), device.userAgent().toUtf8());
    }
  }
}

TEST_F(ServerSelectionScreenTest, UnreachableOrSilentHostLeavesTheBuiltInEntry) {
  {
    SCOPED_TRACE("nothing listens");
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Once the listener is closed, that number is an
    // address where a connection is refused quickly.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    // This replaces the download host that SetUp() pointed at the scripted server; TearDown()
    // resets the configuration for later tests.
    ApiConfig::setFixedHosts({QStringLiteral("http://127.0.0.1:%1").arg(port), {}, {}});
    ServerSelectionScreen* screen = openLoaded();
    EXPECT_EQ(screen->servers(), QList<Entry>{ServerSelectionScreen::builtInEntry()});
    router->go(QStringLiteral("/"));
  }
  {
    SCOPED_TRACE("the host never answers: the wait ends with the receive time-out");
    SilentHost silent;
    ApiConfig::setFixedHosts({silent.origin(), {}, {}});
    // Plain open() is used because openLoaded() would wait for the loading to end, and here the
    // loading state itself must be seen while the request hangs.
    auto* screen = open<ServerSelectionScreen>(QStringLiteral("/server-selection"));
    ASSERT_TRUE(waitFor([&] { return silent.requests() == 1; }));
    EXPECT_TRUE(screen->isLoading());
    // Loading ends here just because the receive time-out strikes, so the wait gets its own,
    // larger limit, which that time-out has to fit into.
    EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }, 20000));
    EXPECT_EQ(screen->servers(), QList<Entry>{ServerSelectionScreen::builtInEntry()});
  }
}

TEST_F(ServerSelectionScreenTest, ClosedWhileTheListIsOnItsWay) {
  SilentHost silent;
  ApiConfig::setFixedHosts({silent.origin(), {}, {}});
  open<ServerSelectionScreen>(QStringLiteral("/server-selection"));
  // Leaving before the request has arrived would test a download that had not started, so the test
  // waits for it first.
  ASSERT_TRUE(waitFor([&] { return silent.requests() == 1; }));
  router->go(QStringLiteral("/home"));
  // The wait keeps the event loop turning, which gives a late completion the chance to run after
  // the screen is gone.
  QTest::qWait(50);  // the closed screen's download ends without touching it (ASan watches)
  EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("home"));
}

TEST_F(ServerSelectionScreenTest, ChoosingAnEntryOrACustomAddress) {
  scriptList(
      200,
      R"({"servers":[{"name":"Sever","url":"https://sever.cz"},{"name":"Jih","url":"https://jih.cz"}]})");
  ServerSelectionScreen* screen = openLoaded();
  QAbstractButton* proceed = button(screen, QStringLiteral("Pokračovat"));
  ASSERT_NE(proceed, nullptr);
  EXPECT_FALSE(proceed->isEnabled()) << "nothing chosen yet";

  radio(screen, QStringLiteral("Jih"))->click();
  EXPECT_EQ(screen->effectiveUrl(), QStringLiteral("https://jih.cz"));
  EXPECT_TRUE(radio(screen, QStringLiteral("Jih"))->isChecked());
  EXPECT_FALSE(radio(screen, QStringLiteral("Sever"))->isChecked());
  EXPECT_TRUE(proceed->isEnabled());

  radio(screen, QStringLiteral("Vlastní adresa"))->click();
  QLineEdit* custom = customField(screen);
  ASSERT_TRUE(custom->isVisibleTo(screen));
  EXPECT_TRUE(screen->isCustomMode());
  // List choice and custom address exclude each other: in custom mode there is no selected URL,
  // and effectiveUrl() takes the field's text instead.
  EXPECT_EQ(screen->selectedUrl(), std::nullopt);
  EXPECT_FALSE(radio(screen, QStringLiteral("Jih"))->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), custom) << "the field takes the focus";
  EXPECT_FALSE(proceed->isEnabled());

  // The button follows the trimmed text. Three blanks count as empty, and adding "x" makes "   x",
  // for which effectiveUrl() gives "x".
  QTest::keyClicks(custom, QStringLiteral("   "));
  EXPECT_FALSE(proceed->isEnabled()) << "only blanks typed";
  QTest::keyClicks(custom, QStringLiteral("x"));
  EXPECT_TRUE(proceed->isEnabled());
  EXPECT_EQ(screen->effectiveUrl(), QStringLiteral("x"));

  // Back to a list entry: the typed text stays but is no longer used.
  radio(screen, QStringLiteral("Sever"))->click();
  EXPECT_FALSE(screen->isCustomMode());
  EXPECT_FALSE(custom->isVisibleTo(screen));
  EXPECT_EQ(screen->effectiveUrl(), QStringLiteral("https://sever.cz"));
  radio(screen, QStringLiteral("Vlastní adresa"))->click();
  // Trimming applies to the value that is used, not to the field, so the blanks are still there
  // when the field is shown again.
  EXPECT_EQ(custom->text(), QStringLiteral("   x"));
}

TEST_F(ServerSelectionScreenTest, ContinueStoresTheTrimmedAddressAsTyped) {
  // SetUp() stored this server's address without the extra slash, so the typed value differs from
  // the stored one and its arrival can be observed.
  const QString typed = server.url().toString() + QStringLiteral("/");
  ServerSelectionScreen* screen = openLoaded();
  radio(screen, QStringLiteral("Vlastní adresa"))->click();
  customField(screen)->setText(QStringLiteral("  ") + typed + QStringLiteral(" \t"));
  int notified = 0;
  // The counter is connected before the click, so a notification sent during the click itself is
  // counted too.
  QObject::connect(settingsProvider.get(), &ChangeNotifier::changed, [&] { ++notified; });
  button(screen, QStringLiteral("Pokračovat"))->click();
  ASSERT_TRUE(waitFor([&] { return notified > 0; }));
  // No scheme added, the trailing slash kept: exactly what was typed, without the blanks.
  EXPECT_EQ(settingsProvider->serverUrl(), typed);
  EXPECT_EQ(pref("server_url"), typed);
  // The holder notifies before this test can assume the save is finished, so the end of saving is
  // awaited separately.
  EXPECT_TRUE(waitFor([&] { return !screen->isSaving(); }));
  EXPECT_EQ(navigator->topPage(), screen) << "as the first page it stays for the router to move on";
}

TEST_F(ServerSelectionScreenTest, AnAddressTheClientCannotUseIsRefused) {
  // The stored value is read first, so that the refusal can be compared with what was there and
  // not with an assumed default.
  const QString before = pref("server_url");
  ServerSelectionScreen* screen = openLoaded();
  radio(screen, QStringLiteral("Vlastní adresa"))->click();
  customField(screen)->setText(QStringLiteral("ftp://tabor.cz"));
  button(screen, QStringLiteral("Pokračovat"))->click();
  QApplication::processEvents();
  EXPECT_TRUE(snackBarText().contains(QStringLiteral("Neplatná adresa serveru")));
  EXPECT_EQ(pref("server_url"), before);
  // The holder in memory is checked as well as the preference: a refused address must change
  // neither.
  EXPECT_EQ(settingsProvider->serverUrl(), server.url().toString());
  EXPECT_FALSE(screen->isSaving());
}

TEST_F(ServerSelectionScreenTest, BackButtonOnlyWhenPushedOnTopOfAnotherPage) {
  ServerSelectionScreen* first = openLoaded();
  // The button exists on a first page too and is merely hidden, so its visibility is checked and
  // not its presence.
  auto* back = first->findChild<QToolButton*>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->accessibleName(), QStringLiteral("Zpět"));
  EXPECT_FALSE(back->isVisibleTo(first)) << "nothing to go back to";

  // go() moves to the page, while push() lays the next one on top of it. That leaves "/home"
  // underneath, which is where both the back button and a confirmed choice must lead.
  router->go(QStringLiteral("/home"));
  router->push(QStringLiteral("/server-selection"));
  QApplication::processEvents();
  auto* pushed = qobject_cast<ServerSelectionScreen*>(navigator->topPage());
  ASSERT_NE(pushed, nullptr);
  EXPECT_TRUE(pushed->findChild<QToolButton*>()->isVisibleTo(pushed));
  pushed->findChild<QToolButton*>()->click();
  QApplication::processEvents();
  EXPECT_EQ(location(), QStringLiteral("/home"));

  // Confirming a pushed screen closes it.
  router->push(QStringLiteral("/server-selection"));
  QApplication::processEvents();
  pushed = qobject_cast<ServerSelectionScreen*>(navigator->topPage());
  ASSERT_TRUE(waitFor([&] { return !pushed->isLoading(); }));
  // The stand-in lists itself, so its own entry is picked.
  QRadioButton* own = nullptr;
  for (auto* r : pushed->findChildren<QRadioButton*>()) {
    // The accessible description holds an entry's address, so the entry is found without knowing
    // its name.
    if (r->accessibleDescription() == server.url().toString()) own = r;
  }
  ASSERT_NE(own, nullptr);
  own->click();
  button(pushed, QStringLiteral("Pokračovat"))->click();
  // The page closes after the choice has been stored, which takes turns of the event loop, so the
  // location is polled.
  EXPECT_TRUE(waitFor([&] { return location() == QStringLiteral("/home"); }));
  EXPECT_EQ(pref("server_url"), server.url().toString());
}
