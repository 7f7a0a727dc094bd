#pragma once
// The full-page "no connection" state: a faded wifi-off icon, a title, a hint and a retry button.
// Its texts are Czech in both languages. Without a retry action the button is disabled.

#include <QWidget>
#include <functional>

class QPushButton;
class QLabel;

class OfflineWidget : public QWidget {
  Q_OBJECT
 public:
  explicit OfflineWidget(std::function<void()> onRetry = {}, QWidget* parent = nullptr);
  void setOnRetry(std::function<void()> onRetry);
  QPushButton* retryButton() const { return _retry; }

 private:
  void updateColors();

  std::function<void()> _onRetry;
  QLabel* _icon = nullptr;
  QLabel* _title = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _retry = nullptr;
};
