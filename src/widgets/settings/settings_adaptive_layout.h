#pragma once
// The layout of a settings page: on a landscape window of tablet size or larger, the list of
// sections (248 wide) beside the selected section; otherwise every section's view in one column
// without the section titles (each card carries its own heading). Both inside a page that the
// cards fill up to 840 wide, centred beyond that; the page holding the layout scrolls it. The
// selected index lives as long as the layout: switching between the two forms keeps it, and new
// sections clamp it (an index past the end selects the last). The list and its divider paint
// from the theme at paint time, so a switch of theme shows at once.

#include <QFontMetrics>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QStackedWidget;
class QVBoxLayout;

struct SettingsSection {
  QString title;
  QString icon;  // Material icon name
  QWidget* child = nullptr;
};

// 0 without sections, else `index` within 0 … count - 1.
int settingsClampedIndex(int index, int count);

// The lines a title of the section list takes in `room`: one when it fits, else two broken between
// words (a row has room for two), elided only when even two do not hold it.
QStringList settingsPickerLines(const QString& title, const QFontMetrics& metrics, QSize room);

class SettingsAdaptiveLayout : public QWidget {
  Q_OBJECT
 public:
  SettingsAdaptiveLayout(QList<SettingsSection> sections, int initialIndex = 0,
                         QWidget* parent = nullptr);

  // Takes the new sections' views; the index is clamped again, not reset.
  void setSections(QList<SettingsSection> sections);
  int selectedIndex() const { return _selected; }
  void select(int index);
  bool isWide() const { return _wide; }
  QListWidget* picker() const { return _picker; }
  // The lines the list shows for the section's title, as its rows are now.
  QStringList pickerLines(int index) const;
  // The section views currently shown, in order.
  QList<QWidget*> shownChildren() const;
  const QList<SettingsSection>& sections() const { return _sections; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout(bool force);

  QList<SettingsSection> _sections;
  int _selected = 0;
  bool _wide = false;
  bool _laidOut = false;
  QListWidget* _picker = nullptr;
  QWidget* _divider = nullptr;
  QWidget* _scroll = nullptr;  // the pane of the shown sections
  QWidget* _column = nullptr;
  QVBoxLayout* _columnLayout = nullptr;
};
