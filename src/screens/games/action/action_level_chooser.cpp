/*
 * Provides the level chooser shown for action games, and small helpers for their overlays and
 * result texts. The chooser starts as an empty scrolling column; addLevels fills it with level
 * buttons and a start button. The chosen id lives in _selected, and _refresh copies it to the
 * buttons through _levels and _ids, two lists that must stay in step. The chooser starts nothing
 * itself: it emits variantChosen and startRequested and leaves the rest to its owner.
 */
#include "screens/games/action/action_level_chooser.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/games/result_metadata.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"

ActionLevelChooser::ActionLevelChooser(const QString& objectName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  _content = new QWidget;
  _column = new QVBoxLayout(_content);
  _column->setContentsMargins(24, 24, 24, 24);
  _column->setSpacing(8);
  // Together with the stretch addLevels puts at the end, this centres the content when it is
  // shorter than the page; a longer column scrolls.
  _column->addStretch(1);
  scroll->setWidget(_content);
}

QLabel* ActionLevelChooser::heading(const QString& text, TextStyle style, Qt::Alignment alignment,
                                    QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = Theme::font(style);
  font.setBold(true);
  label->setFont(font);
  // Empty alignment flags leave the label's default in place.
  if (alignment) label->setAlignment(alignment);
  label->setProperty("keepsLanguage", true);
  return label;
}

// Call it once per chooser: another call would append a second start button, and _start, with its
// icon repainting, would follow only the newer one.
void ActionLevelChooser::addLevels(const QString& objectPrefix, const QList<Level>& levels,
                                   const Start& start) {
  for (const Level& level : levels) {
    auto* button = new QPushButton(level.name + u'\n' + level.line, _content);
    button->setObjectName(objectPrefix + level.id);
    // Without this a screen reader would take the name from the button's two-line text.
    button->setAccessibleName(level.name);
    button->setCheckable(true);
    button->setProperty("keepsLanguage", true);
    setButtonKind(button, ButtonKind::outlined);
    // The handler outlives the list passed in, so it keeps its own copy of the id.
    const QString id = level.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
      // A click toggles a checkable button, so clicking the level already chosen unchecks it;
      // setSelection checks it again. It runs before the signal, so listeners find the buttons up
      // to date.
      setSelection(id);
      emit variantChosen(id);
    });
    _column->addWidget(button);
    _levels << button;
    _ids << level.id;
  }
  _column->addSpacing(16);
  _start = new QPushButton(start.text, _content);
  _start->setObjectName(start.objectName);
  _start->setProperty("keepsLanguage", true);
  // Has to be set before _paintStartIcon, which reads it.
  _playIcon = start.playIcon;
  _paintStartIcon();
  connect(_start, &QPushButton::clicked, this, [this] { emit startRequested(); });
  _column->addWidget(_start);
  _column->addStretch(1);
  _refresh();
}

// May be called before addLevels, which applies the stored id when it finishes. An id that matches
// no level leaves all buttons unchecked.
void ActionLevelChooser::setSelection(const QString& levelId) {
  _selected = levelId;
  _refresh();
}

// Gives null for an unknown id; with duplicate ids the first button is returned.
QPushButton* ActionLevelChooser::levelButton(const QString& id) const {
  const qsizetype at = _ids.indexOf(id);
  return at < 0 ? nullptr : _levels[at];
}

void ActionLevelChooser::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The icon is drawn in the theme's colour on the button: a new theme draws it again.
  if (event->type() == QEvent::PaletteChange) _paintStartIcon();
}

void ActionLevelChooser::_paintStartIcon() {
  // A palette change can arrive before addLevels has made the button, hence the check of _start.
  if (_start && _playIcon)
    _start->setIcon(makeMaterialIcon(u"play_arrow", Theme::instance().colors().onPrimary));
}

void ActionLevelChooser::_refresh() {
  for (qsizetype i = 0; i < _levels.size(); ++i) {
    const bool selected = _ids[i] == _selected;
    _levels[i]->setChecked(selected);
    _levels[i]->setProperty("selected", selected);
  }
}

// Returns the inner text label, not the chip, so the caller can update the distance; the chip is
// the label's parent widget and belongs to the given parent.
QLabel* addActionDistanceChip(const QString& chipName, const QString& labelName, QWidget* parent) {
  auto* chip = new QFrame(parent);
  chip->setObjectName(chipName);
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setProperty("overlay", true);
  // The id selector limits the dark rounded background to the chip, so it is not repeated behind
  // the icon and the text.
  chip->setStyleSheet(u'#' + chipName +
                      QStringLiteral(" { background: rgba(0, 0, 0, 110); color: white; border: "
                                     "none; border-radius: 14px; }"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 4, 12, 4);
  row->setSpacing(6);
  auto* ruler = new QLabel(chip);
  ruler->setPixmap(materialIconPixmap(u"straighten", 18, Qt::white, parent->devicePixelRatioF()));
  ruler->setStyleSheet(QStringLiteral("background: transparent;"));
  row->addWidget(ruler);
  auto* label = new QLabel(chip);
  label->setObjectName(labelName);
  label->setProperty("keepsLanguage", true);
  label->setFont(Theme::font(TextStyle::LabelLarge));
  label->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
  row->addWidget(label);
  return label;
}

// The box is neither placed nor connected here; the caller does both.
QPushButton* addActionStartBox(const QString& text, const QString& objectName, QWidget* parent) {
  auto* box = new QPushButton(text, parent);
  box->setObjectName(objectName);
  box->setProperty("overlay", true);
  box->setProperty("keepsLanguage", true);
  QFont font = Theme::font(TextStyle::TitleLarge);
  font.setBold(true);
  box->setFont(font);
  box->setStyleSheet(
      QStringLiteral("QPushButton#%1 { background: rgba(0, 0, 0, 150); color: white; "
                     "border: none; border-radius: 16px; padding: 18px 28px; }")
          .arg(objectName));
  return box;
}

QString actionDriveStatusLine(const QString& variantLabel, int metres, qint64 elapsedSeconds) {
  return QStringLiteral("%1  |  🛣 %2 m  |  %3")
      .arg(variantLabel)
      .arg(metres)
      .arg(formatArcadeDuration(elapsedSeconds));
}

// A stored text is returned as it is, even when empty; otherwise a number is given as a whole one,
// and a value that is neither gives an empty string.
QString actionMetadataText(const Json& metadata, const char* key) {
  if (const std::optional<QString> text = stored_result::text(metadata, key)) return *text;
  const std::optional<qint64> whole = stored_result::rounded(metadata, key);
  return whole ? QString::number(*whole) : QString();
}

QString actionDriveLeaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                       const QString& variantLabel) {
  QString distance = actionMetadataText(entry.metadata, "distance");
  // An entry without a distance reads "— m" rather than showing a gap.
  if (distance.isEmpty()) distance = QStringLiteral("—");
  // Passing the three strings in one arg call fills the places in a single pass, so a "%2" inside
  // the label would stay as text.
  return QStringLiteral("%1 • 🛣 %2 m • %3")
      .arg(variantLabel, distance, formatArcadeDuration(entry.playTimeSeconds));
}
