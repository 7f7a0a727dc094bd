#pragma once
// The forms that make a new poll (PollCreateScreen) and change an open poll that has no votes yet
// (PollEditScreen): a question of up to 200 characters and 2 to 6 options of up to 100 each.
// Validation runs only when saving; the texts go out trimmed and the edit sends only texts, no
// option ids. After a successful save the screen closes with the result true.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/poll.h"

class ApiService;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PollFormScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinOptions = 2;
  static constexpr int kMaxOptions = 6;
  static constexpr int kQuestionMaxLength = 200;
  static constexpr int kOptionMaxLength = 100;

  struct Services {
    ApiService* api = nullptr;
    // Closes the screen with its result; by default the navigator pops it with `true`.
    std::function<void(QWidget* screen)> closeWithTrue;
  };

  QLineEdit* questionField() const { return _question; }
  QList<QLineEdit*> optionFields() const;
  QPushButton* addOptionButton() const { return _add; }
  // The remove buttons, one per option row (hidden while there are only two).
  QList<QPushButton*> removeButtons() const;
  QPushButton* saveButton() const { return _save; }
  // The error texts shown under the fields, in field order ("" for a valid field).
  QStringList fieldErrors() const;
  bool isSubmitting() const { return _submitting; }

  void addOption();
  void removeOption(int index);
  QCoro::Task<void> save();

 protected:
  PollFormScreen(Services services, std::optional<Poll> editing, QWidget* parent);
  void changeEvent(QEvent* event) override;

 private:
  struct OptionRow {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    QLineEdit* field = nullptr;
    QLabel* counter = nullptr;
    QLabel* error = nullptr;
    QPushButton* remove = nullptr;
  };

  void _appendOption(const QString& text);
  void _retranslate();
  void _updateOptions();
  bool _validate();

  Services _services;
  std::optional<Poll> _editing;
  bool _submitting = false;
  QLabel* _title = nullptr;
  QLabel* _questionLabel = nullptr;
  QLineEdit* _question = nullptr;
  QLabel* _questionCounter = nullptr;
  QLabel* _questionError = nullptr;
  QVBoxLayout* _optionsLayout = nullptr;
  QList<OptionRow> _options;
  QPushButton* _add = nullptr;
  QPushButton* _save = nullptr;
};

// "Nová anketa".
class PollCreateScreen : public PollFormScreen {
  Q_OBJECT
 public:
  explicit PollCreateScreen(Services services, QWidget* parent = nullptr)
      : PollFormScreen(std::move(services), std::nullopt, parent) {}
};

// "Upravit anketu", opened with the poll's question and options (two fields at least).
class PollEditScreen : public PollFormScreen {
  Q_OBJECT
 public:
  PollEditScreen(Poll poll, Services services, QWidget* parent = nullptr)
      : PollFormScreen(std::move(services), std::move(poll), parent) {}
};
