// The second-factor screen: codes right and wrong, an ended challenge, the e-mailed code and its
// cooldown, giving up, and the texts of both languages.

#include "screens/auth/mfa_verify_screen.h"

#include <gtest/gtest.h>

#include "sign_in_screens_env.h"

using auth_test::kAdmin;
using sign_in_test::button;
using sign_in_test::showsText;
using sign_in_test::waitFor;
using testing_support::runTask;

namespace {

class MfaVerifyScreenTest : public sign_in_test::SignInScreensEnv {
 protected:
  // A sign-in of the user with an e-mailed second factor, waiting for the code, on its screen.
  MfaVerifyScreen* openPending() {
    // False is the expected result: the password is right, but the challenge holds the sign-in
    // back. It has to be pending before the screen opens, because the screen leaves for "/login"
    // when there is nothing to verify.
    EXPECT_FALSE(runTask(authProvider->login(QString::fromUtf8(kAdmin.username),
                                             QString::fromUtf8(kAdmin.password))));
    EXPECT_TRUE(authProvider->mfaChallenge().has_value());
    // go() sets the sign-in as the base and push() lays the code screen over it, the same stack a
    // user gets, so leaving the screen has a page to return to.
    router->go(QStringLiteral("/login"));
    router->push(QStringLiteral("/mfa-verify"));
    QApplication::processEvents();
    auto* screen = qobject_cast<MfaVerifyScreen*>(navigator->topPage());
    EXPECT_NE(screen, nullptr);
    return screen;
  }

  // The screen's one field, whatever the language.
  static QLineEdit* codeField(MfaVerifyScreen* s) { return s->findChild<QLineEdit*>(); }

  // Found by its outlined style because its text changes with the cooldown and the language. A
  // hidden button is returned as well, which lets a test check that it is hidden; null means there
  // is none.
  QAbstractButton* emailButton(MfaVerifyScreen* s) {
    for (auto* b : s->findChildren<QPushButton*>()) {
      if (b->property("variant") == QStringLiteral("outlined")) return b;
    }
    return nullptr;
  }

  // Sends the code with Return, as from the keyboard. A blank code starts no attempt, so the wait
  // then ends at once and the error can be read straight after.
  void verify(MfaVerifyScreen* screen, const QString& code) {
    codeField(screen)->setText(code);
    QTest::keyClick(codeField(screen), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !authProvider->isLoading(); }));
    QApplication::processEvents();
  }

  // Has the code e-mailed through the screen and answers it.
  QString mailCode(MfaVerifyScreen* screen) {
    // The snack bar marks the end of the mailing, so it has to be empty before this is called. If
    // no code was mailed the result is an empty string, which is why a caller checks for six
    // characters.
    emailButton(screen)->click();
    EXPECT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
    return server.store().lastMailedCode(QString::fromLatin1(kAdmin.username)).value_or(QString());
  }

  // The result always differs from the code given: "000000" turns into "111111", and anything
  // else, such as "123456", into "000000".
  static QString wrongCode(const QString& code) {
    return code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  }
};

}  // namespace

TEST_F(MfaVerifyScreenTest, WrongCodeStaysRightCodeGoesOnThroughTheRoot) {
  MfaVerifyScreen* screen = openPending();
  EXPECT_EQ(codeField(screen)->accessibleName(), QStringLiteral("Ověřovací kód"));
  EXPECT_EQ(QApplication::focusWidget(), codeField(screen)) << "the code field has the focus";
  const QString code = mailCode(screen);
  ASSERT_EQ(code.size(), 6);
  EXPECT_EQ(snackBarText(), QStringLiteral("Kód byl odeslán e-mailem"));

  // A wrong code must not use up the challenge: the mailed code is still accepted in the next
  // step, without a new sign-in or a new mail.
  verify(screen, wrongCode(code));
  EXPECT_EQ(location(), QStringLiteral("/mfa-verify"));
  EXPECT_TRUE(showsText(screen, QStringLiteral("Neplatný kód, zkuste to znovu")));

  // With blanks around it the code is still the code.
  verify(screen, QStringLiteral(" ") + code + QStringLiteral(" "));
  EXPECT_TRUE(authProvider->isAuthenticated());
  // "/" rather than "/home": the router's redirect opens a link that waited for the sign-in.
  EXPECT_EQ(location(), QStringLiteral("/"));
}

TEST_F(MfaVerifyScreenTest, BlankCodeIsNotSent) {
  MfaVerifyScreen* screen = openPending();
  server.clearRequests();
  // Blanks around a code are ignored, so three blanks amount to no code at all, and the screen
  // says so itself without asking the server.
  verify(screen, QStringLiteral("   "));
  EXPECT_TRUE(showsText(screen, QStringLiteral("Zadejte kód")));
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/login-verify")), 0);
}

TEST_F(MfaVerifyScreenTest, EndedChallengeShowsWhyAndReturnsToTheSignIn) {
  MfaVerifyScreen* screen = openPending();
  const QString code = mailCode(screen);
  // Expired only after the mail, so the code that follows is the right one and the refusal can
  // come only from the ended challenge.
  server.store().expireChallenges();
  verify(screen, code);
  // The reason is given in a snack bar, which belongs to the window: a text on the code screen
  // would vanish together with it on the way back to the sign-in.
  EXPECT_EQ(snackBarText(), QStringLiteral("Ověření vypršelo, přihlaste se znovu"));
  EXPECT_EQ(location(), QStringLiteral("/login"));
  EXPECT_FALSE(authProvider->mfaChallenge().has_value());
}

TEST_F(MfaVerifyScreenTest, EmailCooldownCountsDownAndStopsWithTheScreen) {
  MfaVerifyScreen* screen = openPending();
  // With a step of 20 ms the 60 steps take about 1.2 seconds instead of a minute. It is set before
  // the click that starts the countdown.
  screen->setCooldownTick(std::chrono::milliseconds(20));
  QAbstractButton* email = emailButton(screen);
  ASSERT_NE(email, nullptr);
  EXPECT_EQ(email->text(), QStringLiteral("Poslat kód e-mailem"));
  email->click();
  EXPECT_EQ(email->text(), QStringLiteral("Znovu za 60 s")) << "the cooldown starts first";
  EXPECT_FALSE(email->isEnabled());
  // Compared with "less than 60" because several steps may pass between two checks. The text is
  // then held against the current count rather than against a fixed 59.
  ASSERT_TRUE(waitFor([&] { return screen->cooldownSeconds() < 60; }));
  EXPECT_EQ(email->text(), QStringLiteral("Znovu za %1 s").arg(screen->cooldownSeconds()));
  ASSERT_TRUE(waitFor([&] { return screen->cooldownSeconds() == 0; }));
  EXPECT_FALSE(screen->isCooldownRunning());
  EXPECT_EQ(email->text(), QStringLiteral("Poslat kód e-mailem"));
  EXPECT_TRUE(email->isEnabled());

  // Leaving the screen stops the ticker at its next step.
  email->click();
  QPointer<MfaVerifyScreen> guard(screen);
  navigator->maybePop();
  // Either end is accepted: the screen has been deleted, or it still exists with its ticker
  // stopped.
  ASSERT_TRUE(waitFor([&] { return !guard || !guard->isCooldownRunning(); }));
}

// Pressed from the keyboard, the e-mail button goes into its cooldown disabled: the focus it had
// goes to the code field, so the mailed code typed next and Return sign in, rather than Return
// pressing "Zpět na přihlášení".
TEST_F(MfaVerifyScreenTest, AfterTheEmailTheTypedCodeGoesIntoTheCodeField) {
  MfaVerifyScreen* screen = openPending();
  QAbstractButton* email = emailButton(screen);
  ASSERT_NE(email, nullptr);
  email->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), email);
  // Space presses a focused button. A mouse click or click() would not reproduce the case, in
  // which the button holds the focus when it gets disabled.
  QTest::keyClick(email, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(QApplication::focusWidget(), codeField(screen));
  const QString code =
      server.store().lastMailedCode(QString::fromLatin1(kAdmin.username)).value_or(QString());
  ASSERT_EQ(code.size(), 6);
  // The keys go to whatever has the focus, not to the code field by name, so a focus that strayed
  // would send them to the wrong control just as it would for a user.
  QWidget* typedInto = QApplication::focusWidget();
  ASSERT_NE(typedInto, nullptr);
  QTest::keyClicks(typedInto, code);
  QTest::keyClick(typedInto, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !authProvider->isLoading(); }));
  EXPECT_TRUE(authProvider->isAuthenticated());
  EXPECT_NE(location(), QStringLiteral("/login"));
}

TEST_F(MfaVerifyScreenTest, NoEmailButtonWithoutTheEmailMethod) {
  // Has to come before openPending, which makes the sign-in that uses up this one scripted answer.
  // It offers only "totp", so there is no mail to ask for.
  server.scriptNext(devserver::Method::Post, QStringLiteral("/auth/login"),
                    {200,
                     R"({"mfa_required":true,"challenge":"c-1","methods":["totp"]})",
                     "application/json",
                     {}});
  MfaVerifyScreen* screen = openPending();
  EXPECT_EQ(authProvider->mfaMethods(), QStringList{QStringLiteral("totp")});
  // The button exists even without the method and is merely hidden, so the lookup still finds it.
  EXPECT_FALSE(emailButton(screen)->isVisibleTo(screen));
  EXPECT_NE(button(screen, QStringLiteral("Ověřit")), nullptr);
}

TEST_F(MfaVerifyScreenTest, BackToSignInGivesUpTheChallenge) {
  MfaVerifyScreen* screen = openPending();
  button(screen, QStringLiteral("Zpět na přihlášení"))->click();
  QApplication::processEvents();
  EXPECT_FALSE(authProvider->mfaChallenge().has_value());
  EXPECT_EQ(location(), QStringLiteral("/login"));
}

TEST_F(MfaVerifyScreenTest, OpenedWithNothingPendingGoesToTheSignIn) {
  // No sign-in comes first, so there is no challenge. Events are not processed before the next two
  // checks, because the return to the sign-in happens once the event loop runs.
  router->go(QStringLiteral("/mfa-verify"));
  ASSERT_NE(qobject_cast<MfaVerifyScreen*>(navigator->topPage()), nullptr);
  EXPECT_EQ(location(), QStringLiteral("/mfa-verify")) << "not before the frame";
  EXPECT_TRUE(waitFor([&] { return location() == QStringLiteral("/login"); }));
}

TEST_F(MfaVerifyScreenTest, TextsFollowTheLanguage) {
  MfaVerifyScreen* screen = openPending();
  // A step of one hour keeps the countdown at 60 for the whole test, so the button's text can be
  // compared exactly in both languages.
  screen->setCooldownTick(std::chrono::hours(1));
  emailButton(screen)->click();
  AppLocalizations::setLocale(QStringLiteral("en"));
  ASSERT_TRUE(
      waitFor([&] { return showsText(screen, QStringLiteral("Two-factor authentication")); }));
  EXPECT_TRUE(
      showsText(screen, QStringLiteral("Enter the code from your authenticator app, e-mail, or a "
                                       "recovery code.")));
  EXPECT_NE(button(screen, QStringLiteral("Verify")), nullptr);
  EXPECT_NE(button(screen, QStringLiteral("Back to sign in")), nullptr);
  EXPECT_EQ(emailButton(screen)->text(), QStringLiteral("Retry in 60s"));
  EXPECT_NE(sign_in_test::field(screen, QStringLiteral("Verification code")), nullptr);
  // Brings up the validation error in English. The switch back below must then translate an error
  // that is already showing, without another attempt.
  verify(screen, QString());
  EXPECT_TRUE(showsText(screen, QStringLiteral("Enter the code")));

  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_TRUE(waitFor([&] { return showsText(screen, QStringLiteral("Zadejte kód")); }));
  EXPECT_EQ(emailButton(screen)->text(), QStringLiteral("Znovu za 60 s"));
}
