#pragma once
// "/home/persons/<id>": one camper from the local data with the profile card, the karma card of
// the selected year and the history of the camper's events. It follows the data holder and the
// selected year. An administrator can upload a new photo (picked at most 1024 wide, quality 85): it
// goes up, then a sync of the selected year brings the new path. Without the camper locally: only
// "Táborník nenalezen". In a landscape window of tablet size or more the profile and karma stand
// beside the history; otherwise the three make one column.

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/event.h"

class AvatarImages;
class CollapsibleHeaderScaffold;
class DataProvider;
class MediaPicker;
class KarmaProvider;
class PersonEventHistorySection;
class PersonKarmaCard;
class PersonProfileCard;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SettingsProvider;

class PersonDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataProvider* data = nullptr;
    SettingsProvider* settings = nullptr;
    KarmaProvider* karma = nullptr;
    // The signed-in user is an administrator (group "4").
    std::function<bool()> isAdmin;
    std::function<QCoro::Task<QString>(qint64 camperId, QString file)> uploadPhoto;
    // A sync run of the year, awaited.
    std::function<QCoro::Task<void>(std::optional<int> year)> sync;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // Where the photo is picked from; null: the installed picker.
    MediaPicker* picker = nullptr;
    // Opens the link when the system can open it.
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const Camper&)> editCamper;
    std::function<void(const Camper&)> addEvent;
    std::function<void(const Event&)> openEvent;
    static Services fromRegistry();
  };

  // The picked photo's limits: its width (the height is free) and the quality of a scaled copy.
  static constexpr int kPhotoMaxWidth = 1024;
  static constexpr int kPhotoQuality = 85;

  PersonDetailScreen(Services services, qint64 camperId, QWidget* parent = nullptr);
  ~PersonDetailScreen() override;

  qint64 camperId() const { return _id; }
  QString notFoundText() const;  // empty while the camper is shown
  PersonProfileCard* profileCard() const { return _profile; }
  PersonKarmaCard* karmaCard() const { return _karmaCard; }
  PersonEventHistorySection* history() const { return _history; }
  QToolButton* editButton() const { return _edit; }
  // The floating button that adds an event for the camper.
  QPushButton* addEventButton() const { return _addEvent; }
  CollapsibleHeaderScaffold* scaffold() const { return _scaffold; }
  // Profile and karma beside the history (a landscape window of tablet size or more).
  bool isWide() const { return _wide; }
  bool isUploading() const { return _uploading; }

  QCoro::Task<void> uploadPhoto();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _retranslate();
  void _arrange();
  void _showSlots(bool found);
  QCoro::Task<void> _readToken();

  Services _services;
  qint64 _id;
  std::optional<QString> _token;
  bool _uploading = false;
  std::unique_ptr<AvatarImages> _images;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QVBoxLayout* _body = nullptr;
  QWidget* _arrangement = nullptr;  // the column, or the row in its page frame
  bool _wide = false;
  bool _arranged = false;
  QLabel* _notFound = nullptr;
  QWidget* _profileSlot = nullptr;
  PersonProfileCard* _profile = nullptr;
  PersonKarmaCard* _karmaCard = nullptr;
  PersonEventHistorySection* _history = nullptr;
  QToolButton* _edit = nullptr;
  QPushButton* _addEvent = nullptr;
};
