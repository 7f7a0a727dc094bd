// The date pickers speak the application's language: the loan and service forms' calendar and the
// reports' range edits name months and days, and start the week, as the active localisation does,
// Czech at first and English after a live switch.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "l10n/app_localizations.h"
#include "screens/equipment/equipment_form_page.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "support/wait_until.h"
#include "widgets/common/app_date_locale.h"
#include "widgets/common/file_chooser.h"
#include "widgets/reports/date_range_picker.h"

namespace {

struct DatePickerCase {
  const char* name;
  // Opens the picker over `window` and answers the wait for it.
  std::function<QCoro::Task<void>(QWidget* window)> open;
  // The calendars the picker shows or pops up.
  std::function<QList<QCalendarWidget*>(QWidget* window)> calendars;
};

QList<QCalendarWidget*> calendarsIn(QWidget* window) {
  return window->findChildren<QCalendarWidget*>();
}

QList<QCalendarWidget*> popupsOfDateEdits(QWidget* window) {
  QList<QCalendarWidget*> popups;
  for (QDateEdit* edit : window->findChildren<QDateEdit*>()) popups << edit->calendarWidget();
  return popups;
}

// The day the calendar highlights.
QString highlightedDay(QCalendarWidget* calendar) {
  auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  return days ? days->selectionModel()->currentIndex().data().toString() : QString();
}

// The month as the calendar's navigation bar shows it.
QString shownMonth(QCalendarWidget* calendar) {
  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  return month ? month->text() : QString();
}

void cancelPicker(QWidget* window) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Zrušit") || button->text() == QStringLiteral("Cancel")) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no cancel button";
}

TEST(AppDateLocale, PickersNameMonthsAndDaysInTheAppLanguageAndFollowASwitch) {
  const QDate day(2026, 12, 23);
  const DatePickerCase cases[] = {
      {"equipment calendar",
       [day](QWidget* window) -> QCoro::Task<void> {
         co_await pickEquipmentDate(window, day, day.addDays(-30), day.addDays(30));
       },
       calendarsIn},
      {"report range",
       [day](QWidget* window) -> QCoro::Task<void> {
         const DateRangePickerOptions options{day.addDays(-30), day.addDays(30), {{day, day}}};
         co_await showDateRangePicker(window, options);
       },
       popupsOfDateEdits},
  };
  for (const DatePickerCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppLocalizations::setLocale(QStringLiteral("cs"));
    QApplication::processEvents();
    auto window = std::make_unique<QWidget>();
    window->resize(480, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoro::Task<void> waiting = c.open(window.get());
    QApplication::processEvents();
    const QList<QCalendarWidget*> calendars = c.calendars(window.get());
    ASSERT_FALSE(calendars.isEmpty());
    for (QCalendarWidget* calendar : calendars) {
      EXPECT_EQ(calendar->locale().language(), QLocale::Czech);
      EXPECT_EQ(shownMonth(calendar), QString::fromUtf8("prosinec"));
      EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
      EXPECT_EQ(highlightedDay(calendar), QStringLiteral("23"));
    }

    AppLocalizations::setLocale(QStringLiteral("en"));
    QApplication::processEvents();
    for (QCalendarWidget* calendar : c.calendars(window.get())) {
      EXPECT_EQ(calendar->locale().language(), QLocale::English);
      EXPECT_EQ(shownMonth(calendar), QStringLiteral("December"));
      // The week now starts on Sunday, and the highlight stays on the day picked.
      EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
      EXPECT_EQ(highlightedDay(calendar), QStringLiteral("23"));
    }
    cancelPicker(window.get());
    testing_support::runTask(std::move(waiting));
  }
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QApplication::processEvents();
}

// The file chooser's list writes a file's date as the active localisation does (the toolkit's own
// list would write it as the system does), and the chooser starts where the last choice was.
TEST(AppDateLocale, TheFileChoosersDatesAndItsStartingFolder) {
  const QString folder = testing_support::testHome() + QStringLiteral("/chooser");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/tabor.png");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("png");
  }
  const QDateTime modified(QDate(2026, 12, 23), QTime(18, 5));
  {
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touch.setFileTime(modified, QFileDevice::FileModificationTime));
  }

  QFileSystemModel files;
  AppLanguageFileDates dates;
  dates.setSourceModel(&files);
  const QModelIndex root = dates.mapFromSource(files.setRootPath(folder));
  ASSERT_TRUE(testing_support::waitUntil([&] { return dates.rowCount(root) == 1; }));
  const QModelIndex date = dates.index(0, 3, root);
  for (const char* language : {"cs", "en"}) {
    SCOPED_TRACE(language);
    AppLocalizations::setLocale(QString::fromLatin1(language));
    EXPECT_EQ(dates.data(date, Qt::DisplayRole).toString(),
              appDateLocale().toString(modified, QLocale::ShortFormat));
  }
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(dates.data(date, Qt::DisplayRole).toString(),
            QLocale(QLocale::Czech).toString(modified, QLocale::ShortFormat));

  for (const FileChooserPlace place :
       {FileChooserPlace::pictures, FileChooserPlace::videos, FileChooserPlace::music}) {
    EXPECT_TRUE(QFileInfo(fileChooserStartFolder(place)).isDir());
  }
  rememberChosenFile(file);
  EXPECT_EQ(fileChooserStartFolder(FileChooserPlace::music), QFileInfo(folder).absoluteFilePath());
  // A folder that has gone since is not where a chooser starts.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_NE(fileChooserStartFolder(FileChooserPlace::pictures),
            QFileInfo(folder).absoluteFilePath());
}

}  // namespace
