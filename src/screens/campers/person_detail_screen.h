#pragma once
// "/home/persons/<id>": one camper from the local data with the profile card, the karma card of
// the selected year and the history of the camper's events. It follows the data holder and the
// selected year. An administrator can upload a new photo: it goes up, then a sync of the selected
// year brings the new path. Without the camper locally: only "Táborník nenalezen".

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/event.h"

class AvatarImages;
class DataProvider;
class KarmaProvider;
class PersonEventHistorySection;
class PersonKarmaCard;
class PersonProfileCard;
class QLabel;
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
    // A picked image file, or none when the user cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> pickImage;
    // Opens the link when the system can open it.
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const Camper&)> editCamper;
    std::function<void(const Camper&)> addEvent;
    std::function<void(const Event&)> openEvent;
    static Services fromRegistry();
  };

  PersonDetailScreen(Services services, qint64 camperId, QWidget* parent = nullptr);
  ~PersonDetailScreen() override;

  qint64 camperId() const { return _id; }
  QString notFoundText() const;  // empty while the camper is shown
  PersonProfileCard* profileCard() const { return _profile; }
  PersonKarmaCard* karmaCard() const { return _karmaCard; }
  PersonEventHistorySection* history() const { return _history; }
  QToolButton* editButton() const { return _edit; }
  QToolButton* addEventButton() const { return _addEvent; }
  bool isUploading() const { return _uploading; }

  QCoro::Task<void> uploadPhoto();

 private:
  void _rebuild();
  QCoro::Task<void> _readToken();

  Services _services;
  qint64 _id;
  std::optional<QString> _token;
  bool _uploading = false;
  std::unique_ptr<AvatarImages> _images;
  QVBoxLayout* _body = nullptr;
  QLabel* _notFound = nullptr;
  QWidget* _profileSlot = nullptr;
  PersonProfileCard* _profile = nullptr;
  PersonKarmaCard* _karmaCard = nullptr;
  PersonEventHistorySection* _history = nullptr;
  QToolButton* _edit = nullptr;
  QToolButton* _addEvent = nullptr;
};
