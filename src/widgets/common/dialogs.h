#pragma once
// Alert-style dialogs over the window: a rounded card with a title, content and text buttons on a
// scrim.
//
// Each answers none when dismissed (Escape, a click on the scrim, its window closing), so callers
// can tell "the user backed out" from an answer. The helper functions wait for the answer; after
// awaiting them check your own view's QPointer.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "widgets/common/modal_overlay.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

class DialogOverlay : public ModalOverlay {
  Q_OBJECT
 public:
  explicit DialogOverlay(QWidget* context);

  void setTitle(const QString& title);  // plain text
  QString title() const;
  // Where the content goes (below the title).
  QVBoxLayout* body() const { return _body; }
  // Adds a button at the end of the button row. `variant` is a style variant ("text", "tonal",
  // "danger",
  // "" filled). The label function is asked again when the language changes.
  QPushButton* addButton(std::function<QString()> label, const QString& variant,
                         std::function<void()> onClick);
  QPushButton* addButton(const QString& text, const QString& variant,
                         std::function<void()> onClick);
  void setInitialFocus(QWidget* widget) { _initialFocus = widget; }

  QRect panelGeometry() const override;

 protected:
  void layoutPanel() override;
  QWidget* initialFocus() override;

 private:
  QWidget* _card = nullptr;
  QLabel* _title = nullptr;
  QVBoxLayout* _body = nullptr;
  QHBoxLayout* _buttons = nullptr;
  QPointer<QWidget> _initialFocus;
};

struct ConfirmDialogOptions {
  QString title = {};
  QString message = {};
  QString confirmLabel = {};  // empty: "OK"
  QString cancelLabel = {};   // empty: "Zrušit" / "Cancel"
  bool destructive = false;   // the confirm button in the error colour
};

// true for the confirm button, false for the cancel button, none when dismissed.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, ConfirmDialogOptions options);

struct AccountItemCounts;
// What an exit's clear deletes, one sentence per kind with its own number ("Máte 2
// nevysynchronizované změny…", "Smazána bude 1 uložená hra."); empty when it deletes nothing.
QString accountItemsLostText(const AccountItemCounts& counts);

struct TextInputDialogOptions {
  QString title;
  QString message;  // optional text above the field
  QString placeholder;
  QString initialText;
  QString confirmLabel;     // empty: "OK"
  QString cancelLabel;      // empty: "Zrušit" / "Cancel"
  int maxLength = 0;        // 0: no limit
  bool allowEmpty = false;  // otherwise the confirm button waits for a non-blank text
  bool multiline = false;
};

// The text as entered (not trimmed) for the confirm button; none for cancel or when dismissed.
QCoro::Task<std::optional<QString>> showTextInputDialog(QWidget* context,
                                                        TextInputDialogOptions options);
