#pragma once
// "/home/persons": every camper known locally, by group ("Všichni táborníci"), from the data holder
// as the last sync left it; it follows the holder's changes. A tap opens the person's detail, the
// floating button the form that adds a camper.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AvatarImages;
class DataProvider;
class PersonsListContent;
class QLabel;
class QPushButton;

class PersonsListScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataProvider* data = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    std::function<void(qint64 camperId)> openPerson;
    std::function<void()> addCamper;
    static Services fromRegistry();
  };

  explicit PersonsListScreen(Services services, QWidget* parent = nullptr);
  ~PersonsListScreen() override;

  PersonsListContent* content() const { return _content; }
  QPushButton* addButton() const { return _add; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _reload();
  void _retranslate();
  QCoro::Task<void> _readToken();

  Services _services;
  std::unique_ptr<AvatarImages> _images;
  QLabel* _title = nullptr;
  PersonsListContent* _content = nullptr;
  QPushButton* _add = nullptr;
};
