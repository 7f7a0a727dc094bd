// Signing in, staying signed in and signing out through AuthProvider, against the stand-in server.

#include <gtest/gtest.h>

#include <QTest>

#include "e2e/auth_test_env.h"
#include "providers/auth/auth_provider.h"
#include "support/wait_until.h"
#include "utils/spawn.h"

using auth_test::AuthTestEnv;
using auth_test::kAdmin;
using auth_test::kCamper;
using auth_test::kLeader;
using testing_support::runTask;

namespace {

// The provider works on the auth and api objects of the base environment through plain pointers,
// so it is created after the base SetUp and destroyed before the base TearDown.
class SignInTest : public AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    provider = std::make_unique<AuthProvider>(auth.get(), api.get());
    // As at start-up: a 401 that no refresh cures signs the user out, beside whatever flow is
    // running.
    api->onUnauthorized = [this] {
      // spawn starts the sign-out without waiting for it, so a test that depends on its result has
      // to wait for that result itself.
      spawn(provider->logoutEndedSession(), QStringLiteral("onUnauthorized"));
    };
  }
  void TearDown() override {
    // The hook goes first, because it reaches the provider through this fixture and would find a
    // null pointer after the reset.
    api->onUnauthorized = nullptr;
    provider.reset();
    AuthTestEnv::TearDown();
  }

  bool login(const char* username, const char* password) {
    return runTask(provider->login(QString::fromUtf8(username), QString::fromUtf8(password)));
  }

  // Drives an MFA sign-in up to the pending challenge and has a code mailed.
  QString startMfa() {
    // login returns false although the password was right, because the sign-in is not complete
    // before the second factor. The code is then read from the server's own store; if none was
    // mailed the result is empty, which is why some callers check for six characters.
    EXPECT_FALSE(login(kAdmin.username, kAdmin.password));
    EXPECT_TRUE(runTask(provider->sendMfaEmail()));
    return server.store().lastMailedCode(QString::fromLatin1(kAdmin.username)).value_or(QString());
  }

  std::unique_ptr<AuthProvider> provider;
};

}  // namespace

TEST_F(SignInTest, OutcomesOfAPasswordSignIn) {
  struct Case {
    const char* name;
    const char* username;
    const char* password;
    bool serverUp;
    bool signedIn;
    std::optional<QString> error;
    bool mfaPending;
  };
  // A wrong password and an unknown user give the same text, so the message does not tell whether
  // a name exists. A required second factor is neither a sign-in nor an error. The unreachable row
  // has to stay last, because nothing starts the server again once it is stopped.
  const Case cases[] = {
      {"success", kLeader.username, kLeader.password, true, true, std::nullopt, false},
      {"wrong password", kLeader.username, "spatne heslo", true, false,
       QStringLiteral("Neplatné přihlašovací údaje"), false},
      {"unknown user", "nikdo", "heslo", true, false, QStringLiteral("Neplatné přihlašovací údaje"),
       false},
      {"second factor required", kAdmin.username, kAdmin.password, true, false, std::nullopt, true},
      {"server unreachable", kLeader.username, kLeader.password, false, false,
       QStringLiteral("Chyba připojení k serveru"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row begins with an empty store and a new provider, so no tokens, error text or pending
    // challenge carry over. The onUnauthorized hook looks the provider up through the fixture and
    // so follows the replacement.
    secure.values().clear();
    provider = std::make_unique<AuthProvider>(auth.get(), api.get());
    if (!c.serverUp) server.stop();

    EXPECT_EQ(login(c.username, c.password), c.signedIn);
    EXPECT_EQ(provider->isAuthenticated(), c.signedIn);
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->error(), c.error);
    EXPECT_EQ(provider->mfaChallenge().has_value(), c.mfaPending);
    // Tokens are stored only by a completed sign-in.
    EXPECT_EQ(stored("access_token").has_value(), c.signedIn);
    if (c.mfaPending) {
      EXPECT_EQ(provider->mfaMethods(), QStringList{QStringLiteral("email")});
      EXPECT_EQ(provider->mfaUsername(), QString::fromLatin1(kAdmin.username));
    }
  }
}

TEST_F(SignInTest, SuccessHoldsTheIdentityAndRemembersTheUserName) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  // Ids are held as text here, while the server's own record carries the number 7.
  EXPECT_EQ(provider->userId(), QStringLiteral("7"));
  EXPECT_EQ(provider->userName(), QStringLiteral("jana"));
  EXPECT_EQ(provider->groupId(), QStringLiteral("3"));
  EXPECT_TRUE(provider->isManager());
  EXPECT_FALSE(provider->isAdmin());
  EXPECT_EQ(stored("group_name"), QStringLiteral("Vedoucí"));
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("jana"));
  // With no earlier session remembered, the first sign-in does not count as a change of user.
  EXPECT_FALSE(provider->userSwitched());
}

TEST_F(SignInTest, SecondFactorByEmailedCode) {
  const QString code = startMfa();
  ASSERT_EQ(code.size(), 6);
  const QString challenge = provider->mfaChallenge().value_or(QString());

  // The wrong code is chosen against the mailed one: "000000" normally, and "111111" if the mailed
  // code happens to be "000000". A fixed value could turn out to be right.
  const QString wrong =
      code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  EXPECT_FALSE(runTask(provider->verifyMfaCode(wrong)));
  EXPECT_EQ(provider->error(), QStringLiteral("Neplatný kód, zkuste to znovu"));
  EXPECT_EQ(provider->mfaChallenge(), challenge) << "a wrong code keeps the challenge";
  EXPECT_FALSE(provider->isAuthenticated());

  // The right code still works after one failed try, on the same challenge and without a new mail.
  EXPECT_TRUE(runTask(provider->verifyMfaCode(code)));
  EXPECT_TRUE(provider->isAuthenticated());
  EXPECT_FALSE(provider->isLoading());
  EXPECT_EQ(provider->error(), std::nullopt);
  EXPECT_EQ(provider->mfaChallenge(), std::nullopt);
  EXPECT_TRUE(provider->mfaMethods().isEmpty());
  EXPECT_EQ(provider->userId(), QStringLiteral("9"));
  EXPECT_TRUE(provider->isAdmin());
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("admin"));
}

// Both blocks use the same provider, so the first must end with no pending challenge and no
// loading flag for the second to start a fresh sign-in.
TEST_F(SignInTest, SecondFactorThatCannotGoOnEndsThePendingSignIn) {
  {
    SCOPED_TRACE("expired challenge");
    const QString code = startMfa();
    server.store().expireChallenges();
    // The code itself is right, so the refusal can come only from the expired challenge.
    EXPECT_FALSE(runTask(provider->verifyMfaCode(code)));
    EXPECT_EQ(provider->error(), QStringLiteral("Ověření vypršelo, přihlaste se znovu"));
    EXPECT_EQ(provider->mfaChallenge(), std::nullopt);
    EXPECT_FALSE(provider->isLoading());
  }
  {
    SCOPED_TRACE("too many attempts");
    const QString code = startMfa();
    const QString wrong =
        code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // The loop makes one try fewer than the limit, and the challenge must survive each of them.
    // With a limit of 5, for instance, four wrong codes keep it and the fifth, below, ends it.
    for (int i = 1; i < devserver::DevStore::kMaxCodeAttempts; ++i) {
      EXPECT_FALSE(runTask(provider->verifyMfaCode(wrong)));
      EXPECT_TRUE(provider->mfaChallenge().has_value());
    }
    EXPECT_FALSE(runTask(provider->verifyMfaCode(wrong)));
    EXPECT_EQ(provider->error(), QStringLiteral("Příliš mnoho pokusů, přihlaste se znovu"));
    EXPECT_EQ(provider->mfaChallenge(), std::nullopt);
    EXPECT_FALSE(provider->isAuthenticated());
  }
}

TEST_F(SignInTest, CodeCheckWithoutPendingChallengeAsksNothing) {
  EXPECT_FALSE(runTask(provider->verifyMfaCode(QStringLiteral("123456"))));
  EXPECT_EQ(provider->error(), QStringLiteral("Vypršelo přihlášení, zkuste to znovu"));
  EXPECT_FALSE(runTask(provider->sendMfaEmail()));
  // Both calls must give up before contacting the server. SetUp signs nobody in, so the list of
  // requests is empty from the start.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SignInTest, ARestartedProviderIsSignedInWithTheStoredTokens) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  const std::optional<QString> token = stored("access_token");

  // A new process: new token store, server client and state holder over the same secure storage.
  AuthService auth2(&secure);
  // Only the secure storage, the device and the server are shared with the first client. The
  // restarted provider can therefore know the identity only from what was stored.
  ApiService api2(&auth2, &device, server.url().toString());
  AuthProvider restarted(&auth2, &api2);
  runTask(restarted.checkAuthStatus());
  EXPECT_TRUE(restarted.isAuthenticated());
  EXPECT_FALSE(restarted.isLoading());
  EXPECT_EQ(restarted.userId(), QStringLiteral("7"));
  EXPECT_EQ(restarted.userName(), QStringLiteral("jana"));
  EXPECT_EQ(restarted.groupId(), QStringLiteral("3"));

  // The stored token is the one the server knows: the user's own record comes back with it.
  server.clearRequests();
  const std::optional<Json> me = runTask(api2.fetchMe());
  ASSERT_TRUE(me.has_value());
  EXPECT_EQ((*me)["userId"], 7);
  // value(0) gives a default record if nothing was sent, so a missing request fails the comparison
  // instead of reading past the end.
  EXPECT_EQ(server.requests().value(0).header("Authorization"), "Bearer " + token->toLatin1());
}

TEST_F(SignInTest, StartUpCheckWithoutTokensIsSignedOut) {
  // An access token that is present but empty counts as none, even with a refresh token beside it.
  secure.values().insert(QStringLiteral("refresh_token"), QStringLiteral("r"));
  secure.values().insert(QStringLiteral("access_token"), QString());
  runTask(provider->checkAuthStatus());
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_EQ(provider->userId(), std::nullopt);
}

TEST_F(SignInTest, SignOutTellsTheServerAndClearsTheStore) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  // The refresh token has to be read now, because the sign-out empties the store and the request
  // is compared with it below.
  const QString refreshToken = stored("refresh_token").value();
  ASSERT_EQ(server.store().sessionCount(), 1);

  runTask(provider->logout());
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_EQ(provider->userId(), std::nullopt);
  EXPECT_EQ(provider->userName(), std::nullopt);
  EXPECT_EQ(provider->groupId(), std::nullopt);
  EXPECT_TRUE(secure.values().isEmpty());
  EXPECT_EQ(server.store().sessionCount(), 0) << "the server ended the session";
  const devserver::RecordedRequest logout = server.requests().last();
  EXPECT_EQ(logout.path, QStringLiteral("/auth/logout"));
  EXPECT_EQ(logout.json().value()["refresh_token"], refreshToken.toStdString());
  // The body's refresh token names the session to end. No access token goes along, so the sign-out
  // does not depend on one that is still valid.
  EXPECT_TRUE(logout.header("Authorization").isEmpty());
  // The name and the id of the last user live in the preferences, not in the secure store, and
  // outlast the sign-out. The test of a user switch builds on that.
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("jana"));
  EXPECT_EQ(pref("last_session_user_id"), QStringLiteral("7"));
}

TEST_F(SignInTest, SignOutWithTheServerGoneStillClearsTheStore) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  // With the server gone the request cannot succeed. Clearing the local store must not depend on
  // it, or the user would stay signed in on this device.
  server.stop();
  runTask(provider->logout());
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_TRUE(secure.values().isEmpty());
}

TEST_F(SignInTest, UserSwitchIsToldAndCanBeUndone) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  runTask(provider->logout());

  {
    SCOPED_TRACE("the same user again");
    // Signing in again as the remembered user is no switch. It also leaves jana as the last user
    // for the step that follows.
    ASSERT_TRUE(login(kLeader.username, kLeader.password));
    EXPECT_FALSE(provider->userSwitched());
    runTask(provider->logout());
  }

  ASSERT_TRUE(login(kCamper.username, kCamper.password));
  EXPECT_TRUE(provider->userSwitched());
  EXPECT_EQ(provider->previousUserId(), QStringLiteral("7"));
  // What "last_login_username" held before this sign-in.
  EXPECT_EQ(provider->previousUserName(), QStringLiteral("jana"));

  // An ordinary sign-out keeps the latest user in the preferences. This one puts back the id 7 and
  // the name jana, so the camper's sign-in leaves no trace in them.
  runTask(provider->logoutAndRestorePreviousUser());
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_EQ(pref("last_session_user_id"), QStringLiteral("7"));
  EXPECT_EQ(pref("last_login_username"), QStringLiteral("jana"));
}

TEST_F(SignInTest, ExpiredAccessTokenIsRenewedWithARotatedRefreshToken) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  // Both old tokens are kept for comparison, since the refresh overwrites them in the store.
  const QString oldAccess = stored("access_token").value();
  const QString oldRefresh = stored("refresh_token").value();
  server.store().expireAccessTokens();
  // Without the cleared list, the requests of the sign-in would be mixed with those examined
  // below.
  server.clearRequests();

  const std::optional<Json> me = runTask(api->fetchMe());
  ASSERT_TRUE(me.has_value()) << "the 401 was cured by the refresh";
  EXPECT_EQ((*me)["userId"], 7);

  // One expired token must lead to exactly one refresh. The ASSERT also guards the search below,
  // whose result is used without a check for "not found".
  ASSERT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
  const auto refresh =
      std::find_if(server.requests().begin(), server.requests().end(),
                   [](const auto& r) { return r.path == QLatin1String("/auth/refresh"); });
  EXPECT_EQ(refresh->header("X-Supports-Rotation"), "1");
  // The refresh request still carries the expired access token in its header; the refresh token
  // travels in the body.
  EXPECT_EQ(refresh->header("Authorization"), "Bearer " + oldAccess.toLatin1());
  EXPECT_EQ(refresh->json().value()["refresh_token"], oldRefresh.toStdString());

  const QString newRefresh = stored("refresh_token").value();
  EXPECT_NE(stored("access_token"), oldAccess);
  EXPECT_NE(newRefresh, oldRefresh) << "the server rotated the refresh token";
  EXPECT_EQ(stored("user_id"), QStringLiteral("7")) << "the identity stays";
  // Asks the server's store directly with the old refresh token, bypassing the client, to show
  // that it cannot be used a second time.
  EXPECT_FALSE(server.store().refresh(oldRefresh, true).has_value()) << "the old one is dead";
  EXPECT_TRUE(provider->isAuthenticated());
}

TEST_F(SignInTest, RefusedRefreshSignsTheUserOut) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  // The session ends on the server only, so the client still holds both tokens and learns of it
  // through its next request.
  server.store().closeSession(stored("refresh_token").value());

  // The caller gets an empty result, not an exception, while the sign-out runs beside it through
  // the onUnauthorized hook.
  EXPECT_EQ(runTask(api->fetchMe()), std::nullopt);
  // The sign-out was started without waiting; let it finish.
  EXPECT_TRUE(testing_support::waitUntil([this] { return !provider->isAuthenticated(); }));
  // Nothing waits between the two checks, so the store must already be empty when the provider
  // stops reporting a signed-in user.
  EXPECT_TRUE(secure.values().isEmpty());
  // The sign-in screen says why the user is there again.
  EXPECT_EQ(provider->error(), AuthProvider::kSessionEnded);
}

TEST_F(SignInTest, FailedIdentityReadAfterVerifyDoesNotLeaveLoading) {
  // The code is fetched before the fault is set, so the failing read falls into the verification
  // and not into the steps leading up to it.
  const QString code = startMfa();
  // The tokens are written, then reading the identity back fails.
  secure.failNext(FakeSecureStore::Op::read, 1, QStringLiteral("user_id"));
  // The code was right, but the keyring would not keep the session: the user is told so, and the
  // sign-in starts over instead of staying half done.
  EXPECT_FALSE(runTask(provider->verifyMfaCode(code)));
  EXPECT_FALSE(provider->isLoading());
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_EQ(provider->error(), AuthProvider::keyringRefusedText());
}

TEST_F(SignInTest, FailedPreferenceReadBeforeSignInDoesNotLeaveLoading) {
  preferences->setFailingReads({QStringLiteral("last_session_user_id")});
  // Unlike the keyring fault in the test above, which becomes false and an error text, a failed
  // preference read reaches the caller as an exception. The loading flag has to be cleared on that
  // way out too.
  EXPECT_ANY_THROW(login(kLeader.username, kLeader.password));
  EXPECT_FALSE(provider->isLoading());
  EXPECT_FALSE(provider->isAuthenticated());
  // The preference is read before the request goes out, so the failed attempt opens no session on
  // the server.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/login")), 0);
}

TEST_F(SignInTest, ARefusedAttemptKeepsItsErrorTextWithAKeyringThatTakesTime) {
  // A real keyring answers later than the attempt: a sign-out started beside it would end after
  // it and wipe its error text.
  secure.setLatency(std::chrono::milliseconds(5));
  EXPECT_FALSE(login(kLeader.username, "spatne heslo"));
  // The wait is long beside the 5 ms delay of the keyring, so a sign-out wrongly started by the
  // refusal would have time to finish and show itself.
  QTest::qWait(300);
  EXPECT_EQ(provider->error(), QStringLiteral("Neplatné přihlašovací údaje"));
  // A refused password is not an expired session and must not set off a token refresh.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 0);

  const QString code = startMfa();
  const QString wrong =
      code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  EXPECT_FALSE(runTask(provider->verifyMfaCode(wrong)));
  QTest::qWait(300);
  EXPECT_EQ(provider->error(), QStringLiteral("Neplatný kód, zkuste to znovu"));
  // The error text is not all that a stray sign-out could take away: the pending challenge must
  // survive too, so that another code can be tried.
  EXPECT_TRUE(provider->mfaChallenge().has_value());
  EXPECT_FALSE(provider->isAuthenticated());
}

TEST_F(SignInTest, ASignOutDuringAHeldRefreshIsNotUndoneByTheRefresh) {
  ASSERT_TRUE(login(kLeader.username, kLeader.password));
  server.store().expireAccessTokens();
  // Holding the answer keeps the refresh under way for as long as the test needs, so the order of
  // events does not depend on timing.
  server.holdAnswers(QStringLiteral("/auth/refresh"));
  QCoro::Task<std::optional<Json>> me = api->fetchMe();
  // The sign-out may start only once the refresh has reached the server; started earlier, it would
  // not meet a refresh in flight.
  ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));

  runTask(provider->logout());
  server.releaseHeld();
  // The late answer arrives after the sign-out. If its tokens were written to the store, the user
  // would be signed in again at the next start. The task can only be moved, hence std::move.
  EXPECT_EQ(runTask(std::move(me)), std::nullopt);
  // Leaves time for a late write to the store, which the checks below would then find.
  QTest::qWait(100);

  // The next start reads what is stored.
  AuthService restarted(&secure);
  AuthProvider next(&restarted, api.get());
  runTask(next.checkAuthStatus());
  EXPECT_FALSE(next.isAuthenticated());
  EXPECT_EQ(stored("access_token"), std::nullopt);
  EXPECT_EQ(stored("refresh_token"), std::nullopt);
}

// No keyring on this desktop: nobody is signed in at the start, and a sign-in that the server
// accepts, by password or by a second factor, says that it cannot be kept and keeps nothing.
TEST_F(SignInTest, WithoutAnyKeyringNoSignInIsKept) {
  const QString text =
      QStringLiteral("Zabezpečené úložiště není dostupné, přihlášení nelze uložit.");
  // The keyring stays unavailable to the end of the test, so the start-up check and both ways of
  // signing in meet the same condition.
  secure.setUnavailable(true);
  // The start-up check must treat an unreachable store like an empty one; an exception here would
  // break the start.
  EXPECT_NO_THROW(runTask(provider->checkAuthStatus()));
  EXPECT_FALSE(provider->isAuthenticated());

  EXPECT_FALSE(login(kLeader.username, kLeader.password));
  EXPECT_EQ(provider->error(), text);
  EXPECT_FALSE(provider->isAuthenticated());

  // The steps up to the mailed code still work without a keyring, because tokens are stored only
  // when a sign-in completes.
  const QString code = startMfa();
  ASSERT_EQ(code.size(), 6);
  EXPECT_FALSE(runTask(provider->verifyMfaCode(code)));
  EXPECT_EQ(provider->error(), text);
  EXPECT_EQ(provider->mfaChallenge(), std::nullopt) << "the accepted code is spent";
  EXPECT_FALSE(provider->isAuthenticated());
  EXPECT_FALSE(provider->isLoading());
  EXPECT_TRUE(secure.values().isEmpty());
}
