// The layout check over every render entry: one test per entry, one suite per group (feature, a
// large one in parts), so that they run side by side, each in a process of its own with its own
// application. And the
// check's own test: every rule finds its planted fault.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMap>
#include <iostream>
#include <memory>

#include "app/app_render_entries.h"
#include "app/router_routes.h"
#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_settings_screen.h"
#include "tools/screens/known_faults.h"
#include "tools/screens/planted_faults.h"
#include "tools/screens/render_groups.h"
#include "tools/screens/render_session.h"
#include "utils/clock.h"
#include "widgets/settings/settings_adaptive_layout.h"

namespace {

std::unique_ptr<RenderSession> gSession;

RenderSession& session() {
  if (!gSession) gSession = std::make_unique<RenderSession>();
  return *gSession;
}

class LayoutEntryTest : public ::testing::Test {
 public:
  explicit LayoutEntryTest(RenderEntry entry) : _entry(std::move(entry)) {}
  void TestBody() override {
    QString error;
    ASSERT_TRUE(session().ready(&error)) << error.toStdString();
    // Failing renderings are kept for a look: <build>/layout-check/<picture>.
    const QString folder = QStringLiteral(ORVIK_LAYOUT_SHOTS_DIR);
    QString listError;
    const QList<KnownFault> known =
        loadKnownFaults(QStringLiteral(ORVIK_KNOWN_FAULTS_FILE), &listError);
    ASSERT_TRUE(listError.isEmpty()) << listError.toStdString();
    QSet<int> used;
    const auto onShot = [&](const RenderShot& shot) {
      bool failed = false;
      for (const LayoutFault& fault : shot.faults) {
        const auto it = std::find_if(known.cbegin(), known.cend(), [&](const KnownFault& k) {
          return k.matches(_entry.name, fault);
        });
        if (it != known.cend()) {
          used.insert(it->line);
          continue;
        }
        failed = true;
        ADD_FAILURE() << shot.fileName().toStdString() << ": " << fault.text().toStdString();
      }
      if (!failed) return;
      QDir().mkpath(folder);
      shot.image.save(folder + u'/' + shot.fileName());
    };
    ASSERT_TRUE(session().render(_entry, RenderSession::widthsFor(_entry), true, onShot, &error))
        << error.toStdString();
    // A listed fault that did not show is told, not failed: some show only in some runs (a
    // request still loading), and the list is shortened by hand once a mend holds.
    for (const KnownFault& k : known) {
      if (k.entry == _entry.name && !used.contains(k.line)) {
        std::cout << "known_faults.txt:" << k.line << " (" << k.rule.toStdString() << " "
                  << k.widgetPattern.toStdString() << ") did not show in this run\n";
      }
    }
  }

 private:
  RenderEntry _entry;
};

TEST(LayoutCheckRoutes, EveryRouteHasARenderEntry) {
  const QStringList missing = routesWithoutRenderEntry(appRenderEntries());
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

// The administrator's entries need the e-mailed code taken as well as the password: an entry with
// that account shows its page signed in with the administrator's role, which the page reads (the
// explorer settings add their administrator's section for it alone).
TEST(RenderAccounts, AnAdministratorEntryReachesItsPageAsTheAdministrator) {
  QString error;
  ASSERT_TRUE(session().ready(&error)) << error.toStdString();
  bool administrator = false;
  QStringList sections;
  RenderEntry entry{QStringLiteral("administrator-check"),
                    QStringLiteral("/home/games/explorer/settings"),
                    RenderAccount::admin,
                    {},
                    [&](QWidget* page) {
                      auto* auth = AppProviderRegistry::lookup<AuthProvider>();
                      administrator = auth && auth->isAuthenticated() && auth->isAdmin();
                      auto* screen = qobject_cast<WorldExplorerSettingsScreen*>(page);
                      if (!screen) screen = page->findChild<WorldExplorerSettingsScreen*>();
                      if (!screen) return false;
                      for (const SettingsSection& section : screen->layout()->sections())
                        sections << section.title;
                      return true;
                    }};
  ASSERT_NE(session().showAt(entry, QSize(800, RenderSession::kHeight), &error), nullptr)
      << error.toStdString();
  EXPECT_TRUE(administrator);
  EXPECT_EQ(sections.value(sections.size() - 1), QStringLiteral("Admin"))
      << sections.join(u',').toStdString();
}

TEST(LayoutCheckSelfTest, EveryRuleFindsItsPlantedFaultAndNothingElse) {
  const QStringList problems = layout_check::selfTest();
  for (const QString& problem : problems) ADD_FAILURE() << problem.toStdString();
}

std::string testName(const QString& text) {
  QString name = text;
  name.replace(u'-', u'_');
  return name.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  pinLocalTimeZone();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvik"));
  QApplication::setOrganizationName(QStringLiteral("orvik"));
  // A large group is split into suites of a few entries each, so that ctest spreads it over the
  // cores instead of waiting on one long process at the end of the run.
  constexpr int kEntriesPerSuite = 12;
  QMap<QString, QList<RenderEntry>> groups;
  QStringList order;
  for (const RenderEntry& entry : selectRenderEntries({})) {
    const QString group = renderGroupOf(entry);
    if (!groups.contains(group)) order << group;
    groups[group] << entry;
  }
  for (const QString& group : order) {
    const QList<RenderEntry>& members = groups[group];
    const qsizetype parts = (members.size() + kEntriesPerSuite - 1) / kEntriesPerSuite;
    for (qsizetype i = 0; i < members.size(); ++i) {
      const RenderEntry& entry = members[i];
      // Parts of equal size: entry i goes to part i * parts / size.
      std::string suite = "Layout_" + testName(group);
      if (parts > 1) suite += "_" + std::to_string(i * parts / members.size() + 1);
      ::testing::RegisterTest(suite.c_str(), testName(entry.name).c_str(), nullptr, nullptr,
                              __FILE__, __LINE__,
                              [entry]() -> ::testing::Test* { return new LayoutEntryTest(entry); });
    }
  }
  const int status = RUN_ALL_TESTS();
  gSession.reset();
  return status;
}
