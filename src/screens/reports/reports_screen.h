#pragma once
// "Vysvědčení": a manager picks campers and a period, asks the server for their report cards and
// opens finished ones. Campers without points in the period are marked, and those with points are
// preselected once.
//
// The jobs and their 4-second poll belong to ReportsProvider; the screen keeps only its choices.
// Which campers have points is worked out again only when the local data or the period change,
// not at every redraw (the job poll notifies every 4 seconds).

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/reports/campers_with_points.h"
#include "widgets/reports/date_range_picker.h"

class ChangeNotifier;
class DataProvider;
class QButtonGroup;
class QCheckBox;
class QAbstractItemModel;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;
class ReportCamperGroupProxy;
class ReportCamperModel;
class ReportDownloadService;
class ReportsProvider;
class SettingsProvider;
struct ReportJob;

class ReportsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataProvider* data = nullptr;
    SettingsProvider* settings = nullptr;
    ReportsProvider* reports = nullptr;
    ReportDownloadService* downloads = nullptr;
    std::function<bool()> isManager;
    ChangeNotifier* auth = nullptr;  // watched for a change of role
    // Opens the date range picker; by default showDateRangePicker.
    std::function<QCoro::Task<std::optional<DayRange>>(QWidget*, DateRangePickerOptions)> pickRange;
    static Services fromRegistry();
  };

  explicit ReportsScreen(Services services, QWidget* parent = nullptr);

  const QList<qint64>& selection() const { return _selected; }
  void setSelected(qint64 camperId, bool selected);
  void setGroupFilter(std::optional<qint64> groupId);
  void selectAllListed();
  void clearSelection();
  void setCustomPeriod(bool custom);
  void setRange(std::optional<DayRange> range);
  void setOnlyUsers(bool onlyUsers);
  void setFormat(const QString& format);
  // The period the marking and the request use now.
  ReportPeriod period() const;
  // How often the marking was worked out (for the check that a redraw does not repeat it).
  int markingRuns() const { return _markingRuns; }
  // Campers without points in the period, among all campers.
  QSet<qint64> campersWithoutPoints() const;

  QPushButton* generateButton() const { return _generate; }
  QLabel* periodLabel() const { return _periodLabel; }
  // The campers listed under the group filter, in list order, and their subtitles.
  QAbstractItemModel* listedCampers() const;
  QListView* camperList() const { return _camperList; }
  QStringList camperSubtitles() const;
  // The job tiles' titles and subtitles, in the provider's order.
  QStringList jobTitles() const;
  QStringList jobSubtitles() const;
  QList<QPushButton*> downloadButtons() const { return _downloadButtons; }
  // The text shown to someone who is not a manager; null until the screen first showed it (a
  // change of role switches between it and the manager's view).
  QLabel* noPermissionLabel() const { return _noPermission; }

  QCoro::Task<void> generate();
  QCoro::Task<void> download(ReportJob job);
  QCoro::Task<void> pickRange();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the manager's view or the refusal, as the role is now; built at the first need.
  void _applyRole();
  void _buildManagerView(QVBoxLayout* layout);
  void _rebuildJobs();
  void _rebuildCampers();
  void _rebuildControls();
  // Works the marking out again when the data or the period changed; true when it did.
  bool _refreshMarking();
  void _rebuildChips();
  void _fitCamperList();

  Services _services;
  bool _manager = false;
  bool _roleApplied = false;
  QList<qint64> _selected;
  std::optional<qint64> _groupFilter;
  bool _onlyUsers = true;
  QString _format = QStringLiteral("zip");
  std::optional<qint64> _downloading;
  bool _preselectionDone = false;
  bool _preselectionQueued = false;
  bool _customPeriod = false;
  std::optional<DayRange> _range;

  QSet<qint64> _withPoints;
  std::optional<ReportPeriod> _markedPeriod;
  bool _marksStale = true;
  bool _campersStale = true;
  int _markingRuns = 0;

  QLabel* _title = nullptr;
  QLabel* _noPermission = nullptr;
  QWidget* _managerView = nullptr;
  QWidget* _jobsSection = nullptr;
  QVBoxLayout* _jobsLayout = nullptr;
  QLabel* _jobsHeading = nullptr;
  QLabel* _campersHeading = nullptr;
  QWidget* _chips = nullptr;
  QButtonGroup* _chipGroup = nullptr;
  QPushButton* _selectAll = nullptr;
  QPushButton* _clearAll = nullptr;
  QListView* _camperList = nullptr;
  ReportCamperModel* _camperModel = nullptr;
  ReportCamperGroupProxy* _camperProxy = nullptr;
  QLabel* _periodHeading = nullptr;
  QPushButton* _yearChoice = nullptr;
  QPushButton* _customChoice = nullptr;
  QLabel* _periodIcon = nullptr;
  QLabel* _periodLabel = nullptr;
  QPushButton* _pickRange = nullptr;
  QCheckBox* _onlyUsersSwitch = nullptr;
  QLabel* _onlyUsersCaption = nullptr;
  QLabel* _formatHeading = nullptr;
  QPushButton* _zipChoice = nullptr;
  QPushButton* _pdfChoice = nullptr;
  QPushButton* _generate = nullptr;
  QList<QLabel*> _jobTitles;
  QList<QLabel*> _jobSubtitles;
  QList<QPushButton*> _downloadButtons;
};
