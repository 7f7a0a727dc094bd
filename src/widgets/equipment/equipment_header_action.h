#pragma once
// An icon button of an equipment page's header (refresh, edit, print). It keeps what it was built
// from, so that a live switch of the scheme draws its icon again in the new scheme's colour and a
// live switch of the language gives it the new tool tip and accessible name; a button drawn once
// keeps the old scheme's grey, which on the other scheme's background hardly shows.

#include <QString>
#include <QToolButton>

class EquipmentHeaderAction : public QToolButton {
  Q_OBJECT
 public:
  // `cs` and `en`: the tool tip in either language (the same text when it stays Czech).
  EquipmentHeaderAction(const QString& objectName, const QString& icon, const QString& cs,
                        const QString& en, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _redraw();
  void _retranslate();

  QString _iconName;
  QString _cs;
  QString _en;
};
