#pragma once
// "/home/barcode?code=": finds items and storage places by their barcode across every group the
// user can see. A code arrives typed, pasted or from a scanner that types it into the focused field
// and presses Enter; the field keeps the focus with its text selected after each search, so the
// next scan replaces the last. Of overlapping searches the latest wins.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/equipment/equipment_api_results.h"
#include "utils/latest_request.h"

class ApiService;
class QAction;
class EquipmentDetailList;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

ORVIK_LATEST_REQUEST_WINS(kEquipmentBarcodeSearch, "EquipmentBarcodeSearchScreen::search");

class EquipmentBarcodeSearchScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    // Opens an item's detail and answers whether something changed there.
    std::function<QCoro::Task<bool>(QWidget* screen, const EquipmentItem& item, bool canEdit,
                                    const EquipmentGroup& group)>
        openItem;
    // Opens a group's detail filtered to one place.
    std::function<void(QWidget* screen, const EquipmentGroup& group, qint64 locationId)> openGroup;
    // The user's token for the items' photos; read once when the screen opens.
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    static Services fromRegistry();
  };

  struct PlaceDetails {
    QList<EquipmentLocation> children;
    QList<LocationPathItem> path;
  };

  EquipmentBarcodeSearchScreen(Services services, std::optional<QString> initialCode = {},
                               QWidget* parent = nullptr);

  // Searches the field's text (an empty one shows a notice and sends nothing).
  QCoro::Task<void> search();
  QCoro::Task<void> openItemRow(int index);
  void openPlaceRow(int index);

  QLineEdit* codeField() const { return _field; }
  QPushButton* searchButton() const { return _searchButton; }
  bool isLoading() const { return _loading; }
  const std::optional<EquipmentBarcodeSearch>& result() const { return _result; }
  const std::optional<QString>& error() const { return _error; }
  const QHash<qint64, PlaceDetails>& placeDetails() const { return _places; }
  // "loading", "error", "idle", "none" or "list".
  QString bodyState() const;
  QLabel* messageLabel() const { return _message; }
  // The texts of the result list in order: headings and each row's lines joined by "\n".
  QStringList listTexts() const;
  EquipmentDetailList* resultList() const { return _list; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _loadToken();
  QCoro::Task<void> _loadPlaces(LatestRequest::Ticket search, QList<EquipmentLocation> places);
  void _startSearch();
  void _show();
  void _focusField();

  Services _services;
  bool _loading = false;
  std::optional<EquipmentBarcodeSearch> _result;
  std::optional<QString> _error;
  QString _lastQuery;
  QHash<qint64, PlaceDetails> _places;
  LatestRequest _searches{kEquipmentBarcodeSearch};

  QLabel* _title = nullptr;
  QLineEdit* _field = nullptr;
  QAction* _fieldIcon = nullptr;
  QPushButton* _searchButton = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _messagePage = nullptr;
  QLabel* _messageIcon = nullptr;
  QLabel* _message = nullptr;
  QPushButton* _retry = nullptr;
  QWidget* _listPage = nullptr;
  EquipmentDetailList* _list = nullptr;
  QList<std::pair<int, int>> _rowTargets;  // per row: 0 heading, 1 item, 2 place; its index
};
