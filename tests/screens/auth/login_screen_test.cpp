// The sign-in screen: full and quick form, what is sent, validation, the outcome's navigation, the
// user switch and the server indicator.

#include "screens/auth/login_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "sign_in_screens_env.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

using auth_test::kAdmin;
using auth_test::kLeader;
using sign_in_test::button;
using sign_in_test::showsText;
using sign_in_test::waitFor;

namespace {

class LoginScreenTest : public sign_in_test::SignInScreensEnv {
 protected:
  // Opens the screen through its route and waits until the remembered name has been read, since
  // that name decides between the full and the quick form. A test that wants the quick form must
  // therefore fill the preferences before calling this.
  LoginScreen* openLoaded() {
    auto* screen = open<LoginScreen>(QStringLiteral("/login"));
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(waitFor([&] { return !screen->isLoadingSavedName(); }));
    return screen;
  }

  // The fields are looked up by their Czech labels, so these two helpers work only while the
  // locale is "cs".
  static QLineEdit* userName(LoginScreen* s) {
    return sign_in_test::field(s, QStringLiteral("Uživatelské jméno"));
  }
  static QLineEdit* password(LoginScreen* s) {
    return sign_in_test::field(s, QStringLiteral("Heslo"));
  }

  // Signs in through the button and waits for the attempt to end.
  void signIn(LoginScreen* screen) {
    // The wait also ends at once when validation refuses the form, because then no attempt starts
    // and isLoading stays false. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    button(screen, QStringLiteral("Přihlásit se"))->click();
    ASSERT_TRUE(waitFor([&] { return !authProvider->isLoading(); }));
    QApplication::processEvents();
  }

  // The count runs on through the whole test. A test with several attempts has to compare it with
  // the value it had before, as the table-driven one does.
  int loginRequests() {
    return server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/login"));
  }

  // Null when no dialog is open, which the tests use to wait for a dialog to close. It is looked
  // up anew on each call, so no pointer to a closed dialog is kept.
  ModalOverlay* dialog() { return ModalOverlay::topmost(window.get()); }
};

}  // namespace

TEST_F(LoginScreenTest, FullFormValidatesAndSendsTheTrimmedNameAndTheExactPassword) {
  struct Case {
    const char* name;
    QString typedName;
    QString typedPassword;
    bool sent;
    QString userNameError;
    QString passwordError;
    std::string sentName;
  };
  // Validation looks at the text as typed and trimming comes later, so three blanks pass as a name
  // and reach the server as an empty one. The password is sent untouched: " heslo " keeps both
  // blanks.
  const Case cases[] = {
      {"both empty", "", "", false, QStringLiteral("Zadejte uživatelské jméno"),
       QStringLiteral("Zadejte heslo"), ""},
      {"no password", "jana", "", false, {}, QStringLiteral("Zadejte heslo"), ""},
      {"blanks pass validation", "   ", "  ", true, {}, {}, ""},
      {"name trimmed, password not", "  jana\t", " heslo ", true, {}, {}, "jana"},
  };
  LoginScreen* screen = openLoaded();
  ASSERT_FALSE(screen->savedUserName().has_value());
  ASSERT_TRUE(userName(screen)->isVisibleTo(screen)) << "no remembered name: the full form";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case because the counter is never reset: the two refused cases leave it
    // at 0, the third brings it to 1 and the fourth to 2.
    const int before = loginRequests();
    userName(screen)->setText(c.typedName);
    password(screen)->setText(c.typedPassword);
    signIn(screen);
    EXPECT_EQ(loginRequests(), before + (c.sent ? 1 : 0));
    // Checked in both directions, so an error left over from the case before fails too: after
    // "both empty", typing a name must make the name error go away while the password error stays.
    EXPECT_EQ(showsText(screen, QStringLiteral("Zadejte uživatelské jméno")),
              !c.userNameError.isEmpty());
    EXPECT_EQ(showsText(screen, QStringLiteral("Zadejte heslo")), !c.passwordError.isEmpty());
    if (c.sent) {
      const Json body = lastBody("/auth/login");
      // The "?" stands in for a missing field. The case of blanks expects an empty name, and with
      // an empty default a body without any username would pass as well.
      EXPECT_EQ(body.value("username", "?"), c.sentName);
      EXPECT_EQ(body.value("password", "?"), c.typedPassword.toStdString());
      // The server's refusal shows, and the screen stays.
      EXPECT_TRUE(showsText(screen, QStringLiteral("Neplatné přihlašovací údaje")));
      EXPECT_EQ(location(), QStringLiteral("/login"));
    }
  }
}

TEST_F(LoginScreenTest, AFailedAttemptLeavesTheFieldsInPlaceAndTheFocusInThePassword) {
  struct Case {
    const char* name;
    QString typedPassword;
    QString message;
  };
  // One case is refused by the server and the other by the form itself, without a request. Both
  // must leave the user in the same place, ready to type the password again.
  const Case cases[] = {
      {"refused by the server", QStringLiteral("špatné heslo"),
       QStringLiteral("Neplatné přihlašovací údaje")},
      {"no password", QString(), QStringLiteral("Zadejte heslo")},
  };
  LoginScreen* screen = openLoaded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    userName(screen)->setText(QString::fromUtf8(kLeader.username));
    password(screen)->setText(c.typedPassword);
    QApplication::processEvents();
    // Measured in window coordinates once the layout has settled. The error message that appears
    // later must not push the field away from where the user was looking.
    const QPoint before = password(screen)->mapTo(window.get(), QPoint(0, 0));
    // Pressed with the mouse, as a user does: the button takes the focus first.
    QTest::mouseClick(button(screen, QStringLiteral("Přihlásit se")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !authProvider->isLoading(); }));
    // Waited for separately because the end of the attempt does not yet prove that the screen has
    // shown its message.
    ASSERT_TRUE(waitFor([&] { return showsText(screen, c.message); }));
    QApplication::processEvents();
    EXPECT_EQ(password(screen)->mapTo(window.get(), QPoint(0, 0)), before);
    EXPECT_EQ(QApplication::focusWidget(), password(screen));
    // The whole password is selected, so the next key typed replaces it. In the case without a
    // password the selection is simply empty.
    EXPECT_EQ(password(screen)->selectedText(), c.typedPassword);
    EXPECT_EQ(location(), QStringLiteral("/login"));
  }
}

TEST_F(LoginScreenTest, SuccessGoesHomeAndTheButtonShowsProgressMeanwhile) {
  LoginScreen* screen = openLoaded();
  userName(screen)->setText(QString::fromUtf8(kLeader.username));
  password(screen)->setText(QString::fromUtf8(kLeader.password));
  // Nothing is waited for after this key: the checks that follow look at the button while the
  // attempt is still running.
  QTest::keyClick(password(screen), Qt::Key_Return);
  // The attempt has begun: the button waits with a progress circle instead of its label.
  auto* signInButton = qobject_cast<QPushButton*>(button(screen, QStringLiteral("Přihlásit se")));
  ASSERT_NE(signInButton, nullptr);
  EXPECT_FALSE(signInButton->isEnabled());
  // The button was found by its label a moment ago although its text is now empty, so the lookup
  // cannot rest on the visible text alone. Clearing the text must not take the name away from the
  // button.
  EXPECT_TRUE(signInButton->text().isEmpty());
  ASSERT_NE(buttonRing(signInButton), nullptr);
  EXPECT_TRUE(buttonRing(signInButton)->isVisibleTo(signInButton));
  QTest::keyClick(password(screen), Qt::Key_Return);  // not a second attempt

  EXPECT_TRUE(waitFor([&] { return location() == QStringLiteral("/home"); }));
  // Checked only after the home page was reached, when a second request caused by the extra Return
  // would have been counted too.
  EXPECT_EQ(loginRequests(), 1);
  EXPECT_TRUE(authProvider->isAuthenticated());
}

TEST_F(LoginScreenTest, QuickFormSendsTheRememberedNameAsStored) {
  // The blanks around the name are deliberate. A typed name is trimmed before it is sent, while
  // the remembered one must go out exactly as it is stored, so trimming both would fail this test.
  preferences->values().insert(QStringLiteral("last_login_username"), QStringLiteral(" jana "));
  LoginScreen* screen = openLoaded();
  EXPECT_EQ(screen->savedUserName(), QStringLiteral(" jana "));
  EXPECT_TRUE(showsText(screen, QStringLiteral("Vítej zpět,")));
  EXPECT_TRUE(showsText(screen, QStringLiteral(" jana ")));
  // The quick form hides the name field rather than removing it, so the helper still finds it
  // here.
  EXPECT_FALSE(userName(screen)->isVisibleTo(screen));
  ASSERT_NE(button(screen, QStringLiteral("To nejsem já")), nullptr);

  // The quick form validates as well: with the password empty the attempt ends in the form and the
  // server sees nothing.
  signIn(screen);
  EXPECT_TRUE(showsText(screen, QStringLiteral("Zadejte heslo")));
  EXPECT_EQ(loginRequests(), 0);

  // Any non-empty password will do, because the check below reads what was sent and not how the
  // server answered.
  password(screen)->setText(QStringLiteral("x"));
  signIn(screen);
  EXPECT_EQ(lastBody("/auth/login").value("username", "?"), " jana ");
}

TEST_F(LoginScreenTest, SecondFactorPushesTheCodeScreen) {
  LoginScreen* screen = openLoaded();
  // The right password of this account does not complete the sign-in: the server answers with a
  // challenge. The attempt still ends, so signIn returns, but the next page is the one for the
  // code.
  userName(screen)->setText(QString::fromUtf8(kAdmin.username));
  password(screen)->setText(QString::fromUtf8(kAdmin.password));
  signIn(screen);
  EXPECT_EQ(location(), QStringLiteral("/mfa-verify"));
  EXPECT_TRUE(navigator->canPop()) << "pushed on top of the sign-in screen";
  EXPECT_NE(qobject_cast<MfaVerifyScreen*>(navigator->topPage()), nullptr);
}

TEST_F(LoginScreenTest, NotMeAskedAndCancelledChangesNothing) {
  preferences->values().insert(QStringLiteral("last_login_username"), QStringLiteral("jana"));
  LoginScreen* screen = openLoaded();
  // A half-typed password serves as a marker: it would be lost if the screen were rebuilt or
  // cleared while the question is open.
  password(screen)->setText(QStringLiteral("rozepsané"));
  button(screen, QStringLiteral("To nejsem já"))->click();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(qobject_cast<DialogOverlay*>(dialog())->title(), QStringLiteral("Přepnutí uživatele"));
  EXPECT_TRUE(
      showsText(dialog(), QStringLiteral("Uživatel \"jana\" může mít neodeslané změny. Přihlášením "
                                         "jako jiný uživatel budou tyto změny ztraceny.\n\nChcete "
                                         "pokračovat?")));
  // A click beside the dialog does not close it.
  QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(3, 3));
  QApplication::processEvents();
  ASSERT_NE(dialog(), nullptr);

  button(dialog(), QStringLiteral("Zrušit"))->click();
  // Closing may take a few turns of the event loop, so the dialog's end is awaited before the
  // state beneath it is judged.
  ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }));
  QApplication::processEvents();
  // The name is checked on the screen and in the preferences, because either could be changed
  // without the other.
  EXPECT_EQ(screen->savedUserName(), QStringLiteral("jana"));
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("jana"));
  EXPECT_EQ(password(screen)->text(), QStringLiteral("rozepsané"));
  EXPECT_EQ(location(), QStringLiteral("/login"));
}

// "Pokračovat" forgets the user whose changes may be lost: the focus starts on "Zrušit", so a
// Return right after the question opens keeps the remembered user.
TEST_F(LoginScreenTest, NotMeAnsweredByReturnKeepsTheUser) {
  preferences->values().insert(QStringLiteral("last_login_username"), QStringLiteral("jana"));
  LoginScreen* screen = openLoaded();
  button(screen, QStringLiteral("To nejsem já"))->click();
  ASSERT_NE(dialog(), nullptr);
  // The focus may settle only once the events posted by the opening dialog have run, so it is not
  // read before.
  QApplication::processEvents();
  auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(), QStringLiteral("Zrušit"));
  QTest::keyClick(focused, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(screen->savedUserName(), QStringLiteral("jana"));
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("jana"));
  // Return may or may not have closed the question, and the test accepts both; what counts is that
  // the user was kept. A dialog that is still open is closed through the harmless answer.
  if (dialog()) button(dialog(), QStringLiteral("Zrušit"))->click();
}

TEST_F(LoginScreenTest, NotMeConfirmedForgetsTheUserAndOpensTheServerSelectionOnTop) {
  preferences->values().insert(QStringLiteral("last_login_username"), QStringLiteral("jana"));
  LoginScreen* screen = openLoaded();
  // The QPointer turns null if the screen is deleted. It is asserted below before the raw pointer
  // is used again, so a screen that was replaced instead of covered gives a failure and not a
  // crash.
  QPointer<LoginScreen> guard(screen);
  password(screen)->setText(QStringLiteral("rozepsané"));
  button(screen, QStringLiteral("To nejsem já"))->click();
  ASSERT_NE(dialog(), nullptr);
  button(dialog(), QStringLiteral("Pokračovat"))->click();
  ASSERT_TRUE(waitFor([&] { return location() == QStringLiteral("/server-selection"); }));

  // Forgetting reaches the preferences as well as the screen; otherwise the next start would greet
  // the same user again.
  EXPECT_FALSE(preferences->values().contains(QStringLiteral("last_login_username")));
  ASSERT_TRUE(guard) << "the sign-in screen stays beneath";
  EXPECT_EQ(screen->savedUserName(), std::nullopt);
  EXPECT_TRUE(password(screen)->text().isEmpty());
  EXPECT_TRUE(userName(screen)->isVisibleTo(screen)) << "the full form";
  // Exactly two pages, with the sign-in at the bottom: the server selection was pushed, so going
  // back from it leads to the form, which is now the full one.
  ASSERT_EQ(navigator->pages().size(), 2);
  EXPECT_EQ(navigator->pages()[0].widget, screen);
}

TEST_F(LoginScreenTest, PasswordEyeAndKeyboardOrder) {
  LoginScreen* screen = openLoaded();
  EXPECT_EQ(password(screen)->echoMode(), QLineEdit::Password);
  // The pointer is kept for the later clicks because the button renames itself: after the first
  // click a lookup by "Zobrazit heslo" would no longer describe it.
  QAbstractButton* eye = button(screen, QStringLiteral("Zobrazit heslo"));
  ASSERT_NE(eye, nullptr);
  eye->click();
  EXPECT_FALSE(screen->isPasswordHidden());
  EXPECT_EQ(password(screen)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(eye->accessibleName(), QStringLiteral("Skrýt heslo"));
  eye->click();
  EXPECT_EQ(password(screen)->echoMode(), QLineEdit::Password);

  // Return in the name field moves on to the password.
  userName(screen)->setFocus();
  QTest::keyClick(userName(screen), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), password(screen));
  // Return in the name field only moves the focus; it must not send the form, nor count as an
  // attempt with an empty password.
  EXPECT_EQ(loginRequests(), 0);

  // Every control the keyboard reaches has a name.
  for (auto* control : screen->findChildren<QAbstractButton*>()) {
    // Controls that are hidden or cannot take the focus are passed over, since the keyboard never
    // stops at them.
    if (control->isVisibleTo(screen) && control->focusPolicy() != Qt::NoFocus) {
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
    }
  }
}

TEST_F(LoginScreenTest, ServerIndicatorNamesTheHostAndForgetsTheServer) {
  // Scheme, host and a port that is not the scheme's own: two servers on one machine read apart.
  EXPECT_EQ(LoginScreen::serverLabel(QStringLiteral("https://tabor.example.cz:8443")),
            QStringLiteral("https://tabor.example.cz:8443"));
  // A path that is just "/" is dropped. The port 8765 stays because it differs from 80, the
  // default of http.
  EXPECT_EQ(LoginScreen::serverLabel(QStringLiteral("http://127.0.0.1:8765/")),
            QStringLiteral("http://127.0.0.1:8765"));
  // The host is written in lower case, 443 goes because it is the default of https, and the path
  // stays without its closing slash: "/orvik/" becomes "/orvik".
  EXPECT_EQ(LoginScreen::serverLabel(QStringLiteral("https://Tabor.example.cz:443/orvik/")),
            QStringLiteral("https://tabor.example.cz/orvik"));
  // Text that has no scheme is shown as it was entered rather than as an empty label.
  EXPECT_EQ(LoginScreen::serverLabel(QStringLiteral("bez schématu")),
            QStringLiteral("bez schématu"));
  // Here there is a scheme but no host, so there is no server to name and the label is empty.
  EXPECT_EQ(LoginScreen::serverLabel(QStringLiteral("mailto:x")), QString());

  // The stores are filled before the screen opens, so the indicator starts with a held server and
  // the tokens are there to be lost with it.
  preferences->values().insert(QStringLiteral("server_url"), server.url().toString());
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  secure.values().insert(QStringLiteral("refresh_token"), QStringLiteral("r"));
  LoginScreen* screen = openLoaded();
  QAbstractButton* indicator =
      button(screen, QStringLiteral("http://127.0.0.1:") + QString::number(server.url().port()));
  ASSERT_NE(indicator, nullptr);
  indicator->click();
  ASSERT_TRUE(waitFor([&] { return !settingsProvider->serverUrl().has_value(); }));
  // The tokens were issued by the server that is being forgotten, so they must go too. They are
  // awaited on their own because a cleared URL does not show that the secure store has been
  // emptied.
  EXPECT_TRUE(waitFor([&] { return secure.values().isEmpty(); }));
  EXPECT_FALSE(preferences->values().contains(QStringLiteral("server_url")));
  // Without a held server the indicator falls back to the client's base URL.
  EXPECT_EQ(indicator->text(), LoginScreen::serverLabel(ApiConfig::currentBaseUrl()));
}

TEST_F(LoginScreenTest, StartsTheUpdateObservationAndShowsTheLogo) {
  LoginScreen* screen = openLoaded();
  EXPECT_TRUE(updateProvider.isObserving());
  // Tests the embedded resource apart from the label, so a picture missing from the binary can be
  // told from a screen that fails to show it.
  EXPECT_FALSE(QPixmap(QStringLiteral(":/assets/logo.png")).isNull());
  bool logoShown = false;
  for (auto* label : screen->findChildren<QLabel*>()) {
    if (label->accessibleName() == QStringLiteral("Logo ORVIK")) {
      // Both conditions are needed: a label of the right size may have no picture, and a picture
      // alone does not prove the space it takes in the layout.
      logoShown = !label->pixmap().isNull() && label->size() == QSize(120, 120);
    }
  }
  EXPECT_TRUE(logoShown);
}

// No keyring on this desktop: the server accepts the sign-in, the screen says why it cannot be
// kept, in the active language (and again after a switch), and stays on the sign-in. Pictures:
// <build>/screenshots/login-no-keyring-<width>-<theme>-<language>.png.
TEST_F(LoginScreenTest, WithoutAnyKeyringTheScreenSaysTheSignInCannotBeKept) {
  // Set before the attempt so that storing the tokens fails although the name and the password are
  // right. The failure under test comes after the server's consent.
  secure.setUnavailable(true);
  LoginScreen* screen = openLoaded();
  userName(screen)->setText(QString::fromUtf8(kLeader.username));
  password(screen)->setText(QString::fromUtf8(kLeader.password));
  signIn(screen);
  const QString cs = QStringLiteral("Zabezpečené úložiště není dostupné, přihlášení nelze uložit.");
  const QString en =
      QStringLiteral("Secure storage is not available; the sign-in cannot be stored.");
  ASSERT_TRUE(waitFor([&] { return showsText(screen, cs); }));
  EXPECT_EQ(location(), QStringLiteral("/login"));
  // Nothing may be left half stored: tokens found here would contradict the message on the screen.
  EXPECT_TRUE(secure.values().isEmpty());

  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  // save() does not create folders, so the path is made first. The pictures are for looking at;
  // the test itself rests on the texts.
  QDir().mkpath(folder);
  // Two languages, two widths and two themes give eight pictures. No new attempt is made between
  // them, so the message already shown has to translate itself.
  for (const char* language : {"cs", "en"}) {
    AppLocalizations::setLocale(QString::fromLatin1(language));
    QApplication::processEvents();
    EXPECT_TRUE(showsText(screen, std::string(language) == "cs" ? cs : en)) << language;
    for (const int width : {480, 1300}) {
      for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        Theme::instance().setMode(mode);
        window->resize(width, 820);
        // The new theme and size are laid out and painted through events; grabbing before they
        // have run could show the previous state.
        QApplication::processEvents();
        window->grab().save(folder + QStringLiteral("/login-no-keyring-%1-%2-%3.png")
                                         .arg(width)
                                         .arg(mode == ThemeMode::dark ? "dark" : "light")
                                         .arg(QString::fromLatin1(language)));
      }
    }
  }
  // The locale and the theme belong to the whole process, so both are put back for the tests that
  // follow.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  Theme::instance().setMode(ThemeMode::light);
}
