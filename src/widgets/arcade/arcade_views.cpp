/*
 * Provides the common widgets of arcade games: a variant picker, a list of own results, a
 * leaderboard, an upload button and the frame that lays a game out in portrait or landscape. The
 * two list models copy their rows from the score provider whenever it signals a change, and one
 * delegate paints both. The frame has a single instance of each tab view, action and rules page
 * and moves it between the tab stack, the game area and the side panel. Tearing the panel down
 * must therefore take these widgets out before the panel's own widgets are deleted.
 */
#include "widgets/arcade/arcade_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "providers/arcade_score_provider.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/elided_line_label.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/common/themed_row_delegate.h"

namespace {

// Chooses the language at the moment of the call, so the returned string does not follow a later
// switch. Widgets that stay open have to ask again on LanguageChange.
QString arcadeText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Plain text is forced because QLabel otherwise guesses the format, and a text holding something
// like <b> would be taken as markup instead of being shown as written.
QLabel* arcadeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A card-like row: leading badge, title and subtitle, trailing text and icon.
class ArcadeRowDelegate : public ThemedRowDelegate {
 public:
  // The ranked flag says which model the delegate serves: true reads the leaderboard's roles and
  // draws medals, leaving icon and color unused; false reads the history's roles and falls back to
  // icon and color.
  ArcadeRowDelegate(QString icon, QColor color, bool ranked, QObject* parent)
      : ThemedRowDelegate(64, parent), _icon(std::move(icon)), _color(color), _ranked(ranked) {}

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect badge(rect.left(), rect.center().y() - 18, 36, 36);
    if (_ranked) {
      const int rank = index.data(ArcadeLeaderboardModel::RankRole).toInt();
      static const QColor medals[] = {QColor(0xFF, 0xC1, 0x07), QColor(0xBD, 0xBD, 0xBD),
                                      QColor(0xA1, 0x88, 0x7F)};
      // The rank is the zero-based row: rows 0 to 2 get a medal colour and a cup, row 3 is drawn
      // as "4" on grey. The test also keeps the index inside the three medals.
      const QColor tint = rank < 3 ? medals[rank] : colors.grey600;
      painter->setPen(Qt::NoPen);
      painter->setBrush(Theme::withOpacity(tint, rank < 3 ? 0.2 : 0.1));
      painter->drawEllipse(badge);
      if (rank < 3) {
        paintMaterialIcon(*painter, u"emoji_events", badge.adjusted(8, 8, -8, -8), tint);
      } else {
        painter->setPen(colors.onSurface);
        QFont bold = Theme::font(TextStyle::LabelLarge);
        bold.setBold(true);
        painter->setFont(bold);
        painter->drawText(badge, Qt::AlignCenter, QString::number(rank + 1));
      }
    } else {
      // A game's own badge for this result, else the game's icon.
      const QVariant ownColor = index.data(ArcadeHistoryModel::BadgeColorRole);
      // A result without a badge of its own gives an invalid variant here, which is how the model
      // says "use the tab's colour".
      const QColor tint = ownColor.isValid() ? ownColor.value<QColor>() : _color;
      const QString emoji = index.data(ArcadeHistoryModel::BadgeEmojiRole).toString();
      const QString ownIcon = index.data(ArcadeHistoryModel::BadgeIconRole).toString();
      painter->setPen(Qt::NoPen);
      painter->setBrush(Theme::withOpacity(tint, 0.15));
      painter->drawEllipse(badge);
      // An emoji wins over an icon, so a badge that wants its icon drawn must leave the emoji
      // empty.
      if (!emoji.isEmpty()) {
        QFont font = painter->font();
        font.setPixelSize(18);
        painter->setFont(font);
        painter->setPen(colors.onSurface);
        painter->drawText(badge, Qt::AlignCenter, emoji);
      } else {
        paintMaterialIcon(*painter, ownIcon.isEmpty() ? _icon : ownIcon,
                          badge.adjusted(8, 8, -8, -8), tint);
      }
    }
    const int textLeft = badge.right() + 16;
    const QString trailing = _trailing(index);
    const QFont trailingFont = _trailingFont();
    const int trailingWidth = _trailingWidth(index);
    // QRect::right() is left + width - 1, and that 1 appears twice and cancels out. In a row 300
    // wide with 60 of trailing text, the text starts at left + 51 and gets 299 - 51 - 60 - 12 =
    // 176, the same as sizeHint's 300 - 36 - 16 - 60 - 12.
    const QRect textRect(textLeft, rect.top() + 10, rect.right() - textLeft - trailingWidth - 12,
                         rect.height() - 20);
    const QFont title = _titleFont();
    painter->setFont(title);
    painter->setPen(colors.onSurface);
    // A title too long for one line (a narrow panel) takes a second one rather than being cut.
    const QStringList titleLines =
        _titleLines(index.data(Qt::DisplayRole).toString(), textRect.width());
    const QFontMetrics titleMetrics(title);
    for (qsizetype i = 0; i < titleLines.size(); ++i)
      painter->drawText(textRect.adjusted(0, int(i) * titleMetrics.lineSpacing(), 0, 0),
                        Qt::AlignLeft | Qt::AlignTop, titleLines[i]);
    // The subtitle is read through the history model's role for ranked rows too, so SubtitleRole
    // must have the same value in both models.
    const QString subtitle = index.data(ArcadeHistoryModel::SubtitleRole).toString();
    if (!subtitle.isEmpty()) {
      painter->setFont(Theme::font(TextStyle::BodySmall));
      painter->setPen(colors.onSurfaceVariant);
      // A subtitle of several lines (a game's three-line rows) stacks them up from the bottom,
      // each cut to the width on its own.
      const QStringList lines = subtitle.split(u'\n');
      const QFontMetrics metrics(painter->font());
      for (qsizetype i = 0; i < lines.size(); ++i) {
        // With three lines and a spacing of 16, the first is raised by 32, the second by 16 and
        // the last by 0, so the last one sits on the bottom edge.
        const int up = int(lines.size() - 1 - i) * metrics.lineSpacing();
        painter->drawText(textRect.adjusted(0, 0, 0, -up), Qt::AlignLeft | Qt::AlignBottom,
                          metrics.elidedText(lines[i], Qt::ElideRight, textRect.width()));
      }
    }
    QRect trailingRect(rect.right() - trailingWidth, rect.top(), trailingWidth, rect.height());
    painter->setFont(trailingFont);
    painter->setPen(_ranked ? colors.onSurface : colors.grey600);
    if (_ranked) {
      painter->drawText(trailingRect, Qt::AlignRight | Qt::AlignVCenter, trailing);
    } else {
      // Keeps the date clear of the 20 wide cloud icon at the right edge, with 8 between them.
      // _trailingWidth adds the same 28, and the two must change together.
      painter->drawText(trailingRect.adjusted(0, 0, -28, 0), Qt::AlignRight | Qt::AlignVCenter,
                        trailing);
      const bool synced = index.data(ArcadeHistoryModel::SyncedRole).toBool();
      paintMaterialIcon(*painter, synced ? u"cloud_done" : u"cloud_off",
                        QRectF(trailingRect.right() - 20, rect.center().y() - 10, 20, 20),
                        synced ? colors.green700 : colors.grey600);
    }
    painter->restore();
  }

  // A row grows by a line for each line its subtitle has past the first, and by one for a title
  // that takes two.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = ThemedRowDelegate::sizeHint(option, index);
    // Counts the line breaks, not the lines: "a\nb\nc" has two and grows the row by two lines. The
    // first line already fits in the base height.
    const qsizetype extra = index.data(ArcadeHistoryModel::SubtitleRole).toString().count(u'\n');
    if (extra > 0)
      size.rheight() += int(extra) * QFontMetrics(Theme::font(TextStyle::BodySmall)).lineSpacing();
    // The title's room as paintRow measures it: the row less its padding, the badge and the
    // trailing text.
    const int width =
        listRowWidth(option) - 2 * kSidePadding - 36 - 16 - _trailingWidth(index) - 12;
    // Uses the same splitting as paintRow, so the height grows exactly when a second title line
    // will be drawn. Any change to the text's room in paintRow has to be made here as well.
    if (_titleLines(index.data(Qt::DisplayRole).toString(), width).size() > 1)
      size.rheight() += QFontMetrics(_titleFont()).lineSpacing();
    return size;
  }

 private:
  QString _trailing(const QModelIndex& index) const {
    return index
        .data(_ranked ? int(ArcadeLeaderboardModel::ScoreTextRole)
                      : int(ArcadeHistoryModel::DateRole))
        .toString();
  }
  QFont _trailingFont() const {
    QFont font = Theme::font(_ranked ? TextStyle::TitleMedium : TextStyle::LabelSmall);
    font.setBold(_ranked);
    return font;
  }
  // Measured with the font that paintRow later draws with. The title gets what this leaves over,
  // so a longer date or score can push the title onto a second line.
  int _trailingWidth(const QModelIndex& index) const {
    return QFontMetrics(_trailingFont()).horizontalAdvance(_trailing(index)) + (_ranked ? 0 : 28);
  }
  static QFont _titleFont() {
    QFont title = Theme::font(TextStyle::TitleSmall);
    title.setWeight(QFont::DemiBold);
    return title;
  }
  // One line when it fits, else as many words as fit on the first and the rest, cut if need be,
  // on the second.
  static QStringList _titleLines(const QString& title, int width) {
    const QFontMetrics metrics(_titleFont());
    // A width of zero or less, as before the list has been laid out, returns the title whole:
    // there is nothing sensible to wrap to, and the row keeps one title line.
    if (width <= 0 || metrics.horizontalAdvance(title) <= width) return {title};
    const QStringList words = title.split(u' ');
    QString first;
    qsizetype taken = 0;
    for (; taken < words.size(); ++taken) {
      const QString longer = taken == 0 ? words[0] : first + u' ' + words[taken];
      // The first word is taken even when it is too wide, so the first line is never left without
      // a word. When "Moje dlouhá" fits but "Moje dlouhá hra" does not, the loop stops with taken
      // at 2 and "hra" goes to the second line.
      if (taken > 0 && metrics.horizontalAdvance(longer) > width) break;
      first = longer;
    }
    const QString rest = words.mid(taken).join(u' ').trimmed();
    // Reached when the title is one overlong word: nothing is left for a second line, so the row
    // stays at one line, cut with an ellipsis.
    if (rest.isEmpty()) return {metrics.elidedText(first, Qt::ElideRight, width)};
    return {metrics.elidedText(first, Qt::ElideRight, width),
            metrics.elidedText(rest, Qt::ElideRight, width)};
  }
  QString _icon;
  QColor _color;
  bool _ranked;
};

// A notice's text, written again in the new language at a switch while it is shown.
class ArcadeNoticeLabel : public QLabel {
 public:
  // The base class is built first and calls text while it is still whole; only then is it moved
  // into _text. The function must not be empty, as calling an empty std::function throws.
  explicit ArcadeNoticeLabel(std::function<QString()> text)
      : QLabel(text()), _text(std::move(text)) {}

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) setText(_text());
  }

 private:
  std::function<QString()> _text;
};

// The label's style is written once now and again at each theme change. The label is the context
// of the connection, so the lambda stops being called once the label is destroyed.
QLabel* arcadeEmptyState(const QString& text, QWidget* parent) {
  auto* label = arcadeLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  // The grey of secondary texts is each scheme's own.
  const auto paint = [label] {
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600)));
  };
  paint();
  QObject::connect(&Theme::instance(), &Theme::changed, label, paint);
  return label;
}

}  // namespace

// Appends the icon and then the text to the column and returns the text label. Both are created
// without a parent; the layout hands them to the widget it belongs to. The text function is kept
// and called again at a language switch.
QLabel* addArcadeNotice(QVBoxLayout* column, QStringView icon, std::function<QString()> text,
                        const QString& textName) {
  auto* picture = new QLabel;
  picture->setPixmap(materialIconPixmap(icon, 48, QColor(0xBD, 0xBD, 0xBD)));
  picture->setAlignment(Qt::AlignCenter);
  column->addWidget(picture);
  auto* label = new ArcadeNoticeLabel(std::move(text));
  label->setObjectName(textName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  setTextRole(label, TextRole::grey);
  column->addWidget(label);
  return label;
}

QString arcadeNoResultsText() {
  return AppLocalizations::pair(QStringLiteral("Zatím žádné výsledky"),
                                QStringLiteral("No results yet"));
}

// Minutes are not folded into hours and two digits are a minimum, not a limit: 75 gives "01:15",
// 3725 gives "62:05" and 6000 gives "100:00".
QString formatArcadeDuration(qint64 seconds) {
  const qint64 minutes = seconds / 60;
  const qint64 rest = seconds % 60;
  return QStringLiteral("%1:%2").arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
}

// An id that is not among the choices is returned as it stands, so a result with an unknown
// variant still shows something. With duplicate ids the first choice wins.
QString arcadeVariantLabel(const QList<ArcadeVariantChoice>& choices, const QString& id) {
  for (const ArcadeVariantChoice& choice : choices) {
    if (choice.id == id) return choice.label;
  }
  return id;
}

// Keeps the id and the label's first word, so "Easy 4 × 4" becomes "Easy". Description, icon,
// colour and the disabled flag are not carried over and take their defaults.
QList<ArcadeVariantChoice> arcadeShortVariantChoices(const QList<ArcadeVariantChoice>& choices) {
  QList<ArcadeVariantChoice> shortened;
  for (const ArcadeVariantChoice& choice : choices)
    shortened << ArcadeVariantChoice{choice.id, choice.label.section(u' ', 0, 0)};
  return shortened;
}

// A result without the key, or with a value that is not a boolean, counts as not won. The type is
// tested first because get<bool> is meant only for a boolean.
bool arcadeResultWon(const ArcadeGameResult& result) {
  const auto won = result.metadata.find("won");
  return won != result.metadata.end() && won->is_boolean() && won->get<bool>();
}

QString arcadeScoredTitle(qint64 score, const QString& part) {
  return QString::number(score) + QStringLiteral(" bodů  •  ") + part;
}

QString arcadeRankedSubtitle(const QString& variantLabel, const QString& part, qint64 seconds) {
  return variantLabel + QStringLiteral(" • ") + part + QStringLiteral(" • ") +
         formatArcadeDuration(seconds);
}

// The emoji stays empty in both cases, since the row delegate would draw it in place of the icon.
// winIcon is used only for a win; a loss has a fixed cross.
ArcadeRowBadge ArcadeRowBadge::outcome(bool won, const QString& winIcon) {
  if (won) return ArcadeRowBadge{winIcon, {}, QColor(0x4C, 0xAF, 0x50)};
  return ArcadeRowBadge{QStringLiteral("close"), {}, QColor(0xF4, 0x43, 0x36)};
}

// ---- Variant picker ----

ArcadeVariantSelector::ArcadeVariantSelector(QString icon, QColor color, QString title,
                                             QList<ArcadeVariantChoice> choices, QString selectedId,
                                             std::function<void(const QString&)> onSelect,
                                             std::function<void()> onStart, QWidget* parent)
    : QWidget(parent),
      _color(color),
      _choices(std::move(choices)),
      _selectedId(std::move(selectedId)) {
  setObjectName(QStringLiteral("arcadeVariantSelector"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  // Kept so that setHeader can later insert a widget into the finished column.
  _column = column;
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  column->addStretch(1);
  auto* iconLabel = new QLabel(content);
  iconLabel->setPixmap(materialIconPixmap(icon, 64, color));
  iconLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(iconLabel);
  auto* titleLabel = arcadeLabel(title, content);
  titleLabel->setObjectName(QStringLiteral("arcadeVariantTitle"));
  QFont bold = Theme::font(TextStyle::TitleLarge);
  bold.setBold(true);
  titleLabel->setFont(bold);
  titleLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(titleLabel);
  column->addSpacing(16);
  // Buttons are added in the order of _choices, so _buttons[i] belongs to _choices[i]. setChoices
  // and _restyle rely on this shared index.
  for (const ArcadeVariantChoice& choice : _choices) {
    QString text = choice.label;
    if (choice.description) text += u'\n' + *choice.description;
    auto* button = new QPushButton(text, content);
    button->setObjectName(QStringLiteral("arcadeVariant_") + choice.id);
    button->setAccessibleName(choice.label);
    button->setEnabled(!choice.disabled);
    // The chosen variant is the checked one; the click itself chooses, in setSelectedId.
    button->setCheckable(true);
    setButtonKind(button, ButtonKind::outlined);
    if (choice.icon) {
      const ColorScheme& colors = Theme::instance().colors();
      button->setIcon(makeMaterialIcon(
          *choice.icon, choice.disabled ? colors.onSurfaceVariant : choice.color.value_or(color)));
    }
    const QString id = choice.id;
    // Clicking the chosen button again makes Qt uncheck it; setSelectedId checks it once more
    // through _restyle. The selection is stored before onSelect runs, so the callback already
    // finds the new state.
    connect(button, &QPushButton::clicked, this, [this, id, onSelect] {
      setSelectedId(id);
      if (onSelect) onSelect(id);
    });
    column->addWidget(button);
    _buttons << button;
  }
  column->addSpacing(16);
  _start = new QPushButton(arcadeText("Spustit hru", "Start game"), content);
  _start->setObjectName(QStringLiteral("arcadeStartButton"));
  _start->setIcon(makeMaterialIcon(u"play_arrow", Theme::instance().colors().onPrimary));
  connect(_start, &QPushButton::clicked, this, [onStart] {
    if (onStart) onStart();
  });
  column->addWidget(_start);
  column->addStretch(1);
  // Handed over only after the content has its layout, as QScrollArea requires; a layout added
  // later would leave the content unseen. The scroll area owns the content from here.
  scroll->setWidget(content);
  _restyle();
}

// Finds the button by its object name, which is built from the id in the constructor. An unknown
// id gives null.
QPushButton* ArcadeVariantSelector::buttonOf(const QString& id) const {
  return findChild<QPushButton*>(QStringLiteral("arcadeVariant_") + id);
}

// Does not call onSelect, so an owner can set the choice without hearing its own change back. An
// id that matches no choice leaves every button unchecked.
void ArcadeVariantSelector::setSelectedId(const QString& id) {
  _selectedId = id;
  _restyle();
  _updateStart();
}

// Refreshes existing choices in place, matched by id. An id that is not yet known is ignored and a
// choice missing from the list keeps its state, so buttons are neither added nor removed and their
// indexes stay valid.
void ArcadeVariantSelector::setChoices(const QList<ArcadeVariantChoice>& choices) {
  const ColorScheme& colors = Theme::instance().colors();
  for (const ArcadeVariantChoice& choice : choices) {
    for (int i = 0; i < _choices.size(); ++i) {
      if (_choices[i].id != choice.id) continue;
      _choices[i] = choice;
      QPushButton* button = _buttons[i];
      QString text = choice.label;
      if (choice.description) text += u'\n' + *choice.description;
      button->setText(text);
      button->setAccessibleName(choice.label);
      button->setEnabled(!choice.disabled);
      if (choice.icon) {
        const QColor tint =
            choice.disabled ? colors.onSurfaceVariant : choice.color.value_or(_color);
        button->setIcon(makeMaterialIcon(*choice.icon, tint));
      }
    }
  }
  // Needed after the loop because the disabled flags may have changed: the selected choice may
  // have to lose or regain its mark, and the start button follows the same flag.
  _restyle();
  _updateStart();
}

// The start button is off only when the selected choice is disabled and _startsDisabled is not
// set. A selected id without a choice counts as enabled.
void ArcadeVariantSelector::_updateStart() {
  bool disabled = false;
  for (const ArcadeVariantChoice& choice : _choices)
    if (choice.id == _selectedId) disabled = choice.disabled;
  _start->setEnabled(!disabled || _startsDisabled);
}

void ArcadeVariantSelector::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A page that stays open across a switch of language (the plain page) keeps its selector.
  if (event->type() == QEvent::LanguageChange)
    _start->setText(arcadeText("Spustit hru", "Start game"));
}

void ArcadeVariantSelector::setStartsDisabledChoice(bool starts) {
  _startsDisabled = starts;
  _updateStart();
}

// Replaces the previous header; null only removes it. The selector takes over the widget and
// deletes it when the next one arrives.
void ArcadeVariantSelector::setHeader(QWidget* header) {
  if (_header) {
    _column->removeWidget(_header);
    // deleteLater waits for the event loop, so the old header is hidden now and does not linger
    // over the column until then.
    _header->hide();
    _header->deleteLater();
  }
  _header = header;
  // Under the top stretch, so the header and the choices stay centred together.
  if (header) _column->insertWidget(1, header);
}

void ArcadeVariantSelector::_restyle() {
  for (int i = 0; i < _buttons.size(); ++i) {
    const ArcadeVariantChoice& choice = _choices[i];
    // A disabled choice is not marked even while _selectedId names it. The id itself is kept, so
    // the mark returns once setChoices enables the choice again.
    const bool selected = !choice.disabled && choice.id == _selectedId;
    _buttons[i]->setProperty("selected", selected);
    _buttons[i]->setChecked(selected);
  }
}

// ---- My results ----

ArcadeHistoryModel::ArcadeHistoryModel(ArcadeScoreProvider* scores, Builders builders,
                                       QObject* parent)
    : QAbstractListModel(parent), _scores(scores), _builders(std::move(builders)) {
  // A null provider is allowed: nothing is connected and _reload then leaves the list empty.
  if (scores) connect(scores, &ChangeNotifier::changed, this, [this] { _reload(); });
  _reload();
}

void ArcadeHistoryModel::_reload() {
  beginResetModel();
  _rows = _scores ? _scores->history() : QList<std::shared_ptr<ArcadeGameResult>>{};
  // Newest first. The sort is stable, so results with the same time keep the provider's order
  // instead of swapping places between reloads.
  std::stable_sort(_rows.begin(), _rows.end(),
                   [](const auto& a, const auto& b) { return a->playedAt > b->playedAt; });
  endResetModel();
}

int ArcadeHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

// Gives null outside the rows, including the -1 of an invalid index. The pointer is borrowed from
// _rows and should not be kept past a reload, which may drop the last shared owner.
const ArcadeGameResult* ArcadeHistoryModel::resultAt(int row) const {
  return row >= 0 && row < _rows.size() ? _rows[row].get() : nullptr;
}

QVariant ArcadeHistoryModel::data(const QModelIndex& index, int role) const {
  const ArcadeGameResult* result = resultAt(index.row());
  if (!result) return {};
  // Without a builder for labels, the raw variant id stands in. The label is passed to the
  // subtitle builder, so that one need not look it up again.
  const QString label =
      _builders.variantLabel ? _builders.variantLabel(result->variant) : result->variant;
  switch (role) {
    case Qt::DisplayRole:
      return _builders.title ? _builders.title(*result)
                             : arcadeText("Skóre: ", "Score: ") + QString::number(result->score);
    case SubtitleRole:
      return _builders.subtitle
                 ? _builders.subtitle(*result, label)
                 : label + QStringLiteral(" • ") + formatArcadeDuration(result->playTimeSeconds);
    case DateRole:
      return result->playedAt.toString(QStringLiteral("d.M.yyyy"));
    case SyncedRole:
      return result->synced;
    case BadgeIconRole:
    case BadgeEmojiRole:
    case BadgeColorRole: {
      const std::optional<ArcadeRowBadge> badge =
          _builders.badge ? _builders.badge(*result) : std::nullopt;
      // An invalid variant, not an empty colour, tells the delegate to fall back to the tab's own
      // icon and colour.
      if (!badge) return {};
      if (role == BadgeIconRole) return badge->icon;
      if (role == BadgeEmojiRole) return badge->emoji;
      return badge->color;
    }
    default:
      return {};
  }
}

ArcadeHistoryTab::ArcadeHistoryTab(ArcadeScoreProvider* scores, QString icon, QColor color,
                                   ArcadeHistoryModel::Builders builders,
                                   std::function<QString()> emptyText, QWidget* parent)
    : QWidget(parent), _emptyText(std::move(emptyText)) {
  setObjectName(QStringLiteral("arcadeHistoryTab"));
  auto* layout = new QVBoxLayout(this);
  _model = new ArcadeHistoryModel(scores, std::move(builders), this);
  _list = new QListView(this);
  _list->setObjectName(QStringLiteral("arcadeHistoryList"));
  _list->setModel(_model);
  // setItemDelegate does not take ownership, so the list is given as the parent and deletes the
  // delegate with itself.
  _list->setItemDelegate(new ArcadeRowDelegate(icon, color, false, _list));
  // Rows differ in height (a long title takes two lines) and are measured again at a new width.
  fitListRowsToViewport(_list);
  layout->addWidget(_list);
  // The default has to be in place before the label below asks for its first text, and changeEvent
  // calls _emptyText without testing it.
  if (!_emptyText) {
    _emptyText = [] { return arcadeText("Zatím žádné dokončené hry", "No completed games yet"); };
  }
  _empty = arcadeEmptyState(_emptyText(), this);
  _empty->setObjectName(QStringLiteral("arcadeHistoryEmpty"));
  layout->addWidget(_empty);
  // The model has already loaded once in its own constructor, before this connection exists, so
  // _refresh is also called by hand for the first state.
  connect(_model, &QAbstractItemModel::modelReset, this, [this] { _refresh(); });
  _refresh();
}

void ArcadeHistoryTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _empty->setText(_emptyText());
}

// Exactly one of the two is shown. It follows the model's rows and not the provider, so it runs
// after the reset has put the new rows in.
void ArcadeHistoryTab::_refresh() {
  const bool empty = _model->rowCount() == 0;
  _list->setVisible(!empty);
  _empty->setVisible(empty);
}

// ---- Leaderboard ----

ArcadeLeaderboardModel::ArcadeLeaderboardModel(
    ArcadeScoreProvider* scores, std::function<QString(const ArcadeLeaderboardEntry&)> subtitle,
    QObject* parent)
    : QAbstractListModel(parent), _scores(scores), _subtitle(std::move(subtitle)) {
  if (scores) connect(scores, &ChangeNotifier::changed, this, [this] { _reload(); });
  _reload();
}

// Wrapped in a reset so that views ask for the score texts again; the rows themselves do not
// change. An empty function brings back the plain number.
void ArcadeLeaderboardModel::setScoreText(
    std::function<QString(const ArcadeLeaderboardEntry&)> scoreText) {
  beginResetModel();
  _scoreText = std::move(scoreText);
  endResetModel();
}

void ArcadeLeaderboardModel::_reload() {
  beginResetModel();
  // The provider's order is kept as it is, because the row number serves as the rank. The provider
  // must therefore list the best entry first.
  _rows = _scores ? _scores->leaderboard() : QList<ArcadeLeaderboardEntry>{};
  endResetModel();
}

int ArcadeLeaderboardModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ArcadeLeaderboardModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1 and is turned away here before the list is accessed.
  if (index.row() < 0 || index.row() >= _rows.size()) return {};
  const ArcadeLeaderboardEntry& row = _rows[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return row.displayName;
    case SubtitleRole:
      return _subtitle ? _subtitle(row) : QString();
    case ScoreTextRole:
      return _scoreText ? _scoreText(row) : QString::number(row.score);
    case RankRole:
      // Zero-based; the delegate adds 1 where it prints the number.
      return index.row();
    default:
      return {};
  }
}

ArcadeLeaderboardVariantSwitcher::ArcadeLeaderboardVariantSwitcher(
    ArcadeScoreProvider* scores, QString game, QString selectedId,
    QList<ArcadeVariantChoice> choices, std::function<void(const QString&)> onChanged,
    QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("arcadeLeaderboardSwitcher"));
  // The segments wrap onto a second line when long labels do not fit a narrow window.
  auto* row = new FlowLayout(this, 0);
  row->setContentsMargins(16, 8, 16, 8);
  // The click handlers may run after the provider is gone. The QPointer turns null in that case,
  // where a raw pointer would dangle.
  QPointer<ArcadeScoreProvider> holder(scores);
  for (const ArcadeVariantChoice& choice : choices) {
    auto* segment = new QPushButton(choice.label, this);
    segment->setObjectName(QStringLiteral("arcadeSegment_") + choice.id);
    segment->setCheckable(true);
    // Buttons with the same parent form one group, so checking a segment unchecks the previous one
    // and a click cannot leave the row without a choice.
    segment->setAutoExclusive(true);
    setButtonKind(segment, ButtonKind::segment);
    segment->setChecked(choice.id == selectedId);
    const QString id = choice.id;
    // The owner hears of the variant first, so it already holds the new one when the fetch begins.
    // A click on the segment already checked also arrives here and fetches its board again.
    connect(segment, &QPushButton::clicked, this, [holder, game, id, onChanged] {
      if (onChanged) onChanged(id);
      if (holder)
        spawn(holder->fetchLeaderboard(game, id),
              QStringLiteral("ArcadeScoreProvider.fetchLeaderboard"), ErrorKind::caught);
    });
    row->addWidget(segment);
    _segments << segment;
  }
}

QPushButton* ArcadeLeaderboardVariantSwitcher::segmentOf(const QString& id) const {
  return findChild<QPushButton*>(QStringLiteral("arcadeSegment_") + id);
}

// setChecked does not emit clicked, so this moves the mark without a fetch and without calling
// onChanged. An unknown id changes nothing.
void ArcadeLeaderboardVariantSwitcher::setSelectedId(const QString& id) {
  if (QPushButton* segment = segmentOf(id)) segment->setChecked(true);
}

ArcadeLeaderboardTab::ArcadeLeaderboardTab(
    ArcadeScoreProvider* scores, QString game, std::function<QString()> variant,
    std::function<QString(const ArcadeLeaderboardEntry&)> subtitle, QWidget* header,
    QWidget* parent)
    : QWidget(parent), _scores(scores), _game(std::move(game)), _variant(std::move(variant)) {
  setObjectName(QStringLiteral("arcadeLeaderboardTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (header) layout->addWidget(header);
  // Pages are added in the order loading, error, empty, list. _refresh and state() use those
  // positions 0 to 3 as plain numbers, so a new page must go last or all three places must change.
  _pages = new QStackedWidget(this);
  layout->addWidget(_pages, 1);

  auto* loading = new QWidget(_pages);
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new ProgressRing(40, loading), 0, Qt::AlignCenter);
  _pages->addWidget(loading);

  auto* error = new QWidget(_pages);
  auto* errorLayout = new QVBoxLayout(error);
  errorLayout->addStretch(1);
  auto* errorIcon = new QLabel(error);
  const auto paintIcon = [errorIcon] {
    errorIcon->setPixmap(materialIconPixmap(u"wifi_off", 48, Theme::instance().colors().grey600));
  };
  paintIcon();
  connect(&Theme::instance(), &Theme::changed, errorIcon, paintIcon);
  errorIcon->setAlignment(Qt::AlignCenter);
  errorLayout->addWidget(errorIcon);
  _errorText = arcadeEmptyState(QString(), error);
  errorLayout->addWidget(_errorText);
  _retry = new QPushButton(error);
  _retry->setObjectName(QStringLiteral("arcadeLeaderboardRetry"));
  // The variant is asked for at the click, not when the tab is built, so a retry loads the board
  // chosen at that time. This click is the only fetch the tab starts itself.
  connect(_retry, &QPushButton::clicked, this, [this] {
    if (_scores)
      spawn(_scores->fetchLeaderboard(_game, _variant ? _variant() : QString()),
            QStringLiteral("ArcadeScoreProvider.fetchLeaderboard"), ErrorKind::caught);
  });
  errorLayout->addWidget(_retry, 0, Qt::AlignCenter);
  errorLayout->addStretch(1);
  _pages->addWidget(error);

  _emptyText = arcadeEmptyState(QString(), _pages);
  _pages->addWidget(_emptyText);
  // Writes the texts of the error label, the retry button and the empty label, so it has to come
  // after all three exist.
  _retranslate();

  _model = new ArcadeLeaderboardModel(scores, std::move(subtitle), this);
  auto* list = new QListView(_pages);
  list->setObjectName(QStringLiteral("arcadeLeaderboardList"));
  list->setModel(_model);
  list->setItemDelegate(new ArcadeRowDelegate(QString(), QColor(), true, list));
  fitListRowsToViewport(list);
  _pages->addWidget(list);
  // Connected after the model made its own connection to the same signal. Qt calls slots in
  // connection order, so the rows are already reloaded when the page is switched.
  if (scores) connect(scores, &ChangeNotifier::changed, this, [this] { _refresh(); });
  _refresh();
}

void ArcadeLeaderboardTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void ArcadeLeaderboardTab::_retranslate() {
  _errorText->setText(arcadeText("Žebříček nelze načíst", "Cannot load leaderboard"));
  _retry->setText(arcadeText("Zkusit znovu", "Try again"));
  _emptyText->setText(arcadeText("Žebříček je prázdný", "Leaderboard is empty"));
}

QString ArcadeLeaderboardTab::state() const {
  // The names follow the order in which the constructor adds the pages.
  static const char* names[] = {"loading", "error", "empty", "list"};
  return QString::fromLatin1(names[_pages->currentIndex()]);
}

void ArcadeLeaderboardTab::_refresh() {
  // Without a provider the first page stays current, so the tab keeps showing the ring.
  if (!_scores) return;
  // Loading is tested first, so a retry shows the ring even if the provider still holds the
  // previous error. An error in turn wins over an empty board, which would otherwise be reported
  // as having no entries.
  if (_scores->isLoadingLeaderboard()) {
    _pages->setCurrentIndex(0);
  } else if (_scores->leaderboardError()) {
    _pages->setCurrentIndex(1);
  } else if (_scores->leaderboard().isEmpty()) {
    _pages->setCurrentIndex(2);
  } else {
    _pages->setCurrentIndex(3);
  }
}

// ---- Upload queue button ----

ArcadeSyncStatusButton::ArcadeSyncStatusButton(ArcadeScoreProvider* scores, QWidget* parent)
    : QWidget(parent), _scores(scores) {
  setObjectName(QStringLiteral("arcadeSyncStatusButton"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _ring = new ProgressRing(20, this);
  _ring->setFixedSize(20, 20);
  layout->addWidget(_ring);
  _button = new QToolButton(this);
  _button->setAutoRaise(true);
  _button->setIconSize(QSize(24, 24));
  // The same action serves both looks of the button: it sends waiting results and tries again
  // after a failure.
  connect(_button, &QToolButton::clicked, this, [this] {
    if (_scores)
      spawn(_scores->syncPending(), QStringLiteral("ArcadeScoreProvider.syncPending"),
            ErrorKind::caught);
  });
  layout->addWidget(_button);
  if (scores) connect(scores, &ChangeNotifier::changed, this, [this] { _refresh(); });
  // The icons are drawn in the scheme's colours.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
  _refresh();
}

void ArcadeSyncStatusButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _refresh();
}

QString ArcadeSyncStatusButton::state() const {
  // isHidden reports the widget's own flag and not whether it is on screen, so the answer is right
  // even while the page around it is not shown.
  if (!_ring->isHidden()) return QStringLiteral("ring");
  if (_button->isHidden()) return QStringLiteral("hidden");
  // The button has two reasons to show. Only the pending branch of _refresh sets _badge above 0,
  // so a visible button with 0 means an error.
  return _badge > 0 ? QStringLiteral("pending") : QStringLiteral("error");
}

void ArcadeSyncStatusButton::_showSelf(bool shown) {
  // Nothing to show takes no place in its row. A button not yet placed in one is left as it is,
  // so that it does not open as a window of its own.
  if (!shown) {
    hide();
  } else if (parentWidget()) {
    show();
  }
}

void ArcadeSyncStatusButton::_refresh() {
  // With nothing to show (no upload running, none waiting, no failure) it takes no room at all.
  const auto settle =
      qScopeGuard([this] { setVisible(!_ring->isHidden() || !_button->isHidden()); });
  const ColorScheme& colors = Theme::instance().colors();
  const bool syncing = _scores && _scores->isSyncing();
  _ring->setVisible(syncing);
  // Reset before the branches, so that leaving early cannot keep an old count and make state() say
  // "pending".
  _badge = 0;
  if (syncing || !_scores) {
    _button->setVisible(false);
    _showSelf(syncing);
    return;
  }
  // A failure takes precedence over the waiting count: the icon and tooltip tell of the error, and
  // the number is not drawn even when results are still waiting.
  if (const auto& error = _scores->lastSyncError()) {
    _button->setVisible(true);
    _showSelf(true);
    _button->setIcon(makeMaterialIcon(u"cloud_off", colors.orange700));
    const QString tip = arcadeText("Sync selhal: ", "Sync failed: ") + *error;
    _button->setToolTip(tip);
    _button->setAccessibleName(tip);
    return;
  }
  const int pending = _scores->pendingCount();
  _button->setVisible(pending > 0);
  _showSelf(pending > 0);
  if (pending == 0) return;
  _badge = pending;
  // The count sits on the icon as a small badge.
  QPixmap icon = materialIconPixmap(u"cloud_upload", 24, colors.onSurface, devicePixelRatioF());
  {
    // The painter lives in its own block so that it has finished with the pixmap before the icon
    // is made from it.
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.error);
    // The top right quarter of the 24 px icon. The digits are 8 px high to fit the 12 px circle.
    const QRectF dot(12, 0, 12, 12);
    painter.drawEllipse(dot);
    painter.setPen(colors.onError);
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(8);
    painter.setFont(font);
    painter.drawText(dot, Qt::AlignCenter, QString::number(pending));
  }
  _button->setIcon(QIcon(icon));
  const QString tip = AppLocalizations::pair(
      QStringLiteral("Odeslat ") + QString::number(pending) + QStringLiteral(" výsledků"),
      QStringLiteral("Send ") + QString::number(pending) + QStringLiteral(" results"));
  _button->setToolTip(tip);
  _button->setAccessibleName(tip);
}

// ---- Scaffold ----

ArcadeText arcadeTextPair(QString cs, QString en) {
  // Both strings are moved into the returned function and the language is chosen at each call,
  // which lets the frame get the new text after a switch just by calling it again.
  return [cs = std::move(cs), en = std::move(en)] { return AppLocalizations::pair(cs, en); };
}

namespace {

// Hidden by its own choice, not merely not shown yet or just moved to another parent (Qt's own
// rule for showing a widget a layout takes in).
bool hiddenByItself(const QWidget* widget) {
  return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Moves `widget` under `parent` (into `row` when given), keeping it hidden if it hid itself.
void moveKeepingVisibility(QWidget* widget, QWidget* parent, QBoxLayout* row) {
  // Read before the move, since changing the parent hides a widget in Qt and would blur the
  // difference. The state is put back at the end.
  const bool shown = !hiddenByItself(widget);
  if (row) {
    row->addWidget(widget);
  } else {
    widget->setParent(parent);
  }
  widget->setVisible(shown);
}

}  // namespace

ArcadeGameScaffold::ArcadeGameScaffold(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
  setObjectName(QStringLiteral("arcadeGameScaffold"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  _portrait = new QWidget(this);
  auto* portrait = new QVBoxLayout(_portrait);
  portrait->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  bar->addWidget(new BackButton(_portrait));
  auto* titles = new QVBoxLayout;
  _titleLabel = arcadeLabel(QString(), _portrait);
  _titleLabel->setFont(Theme::font(TextStyle::TitleLarge));
  _titleLabel->setObjectName(QStringLiteral("arcadeTitle"));
  titles->addWidget(_titleLabel);
  _subtitleLabel = arcadeLabel(QString(), _portrait);
  _subtitleLabel->setObjectName(QStringLiteral("arcadeSubtitle"));
  _subtitleLabel->setFont(Theme::font(TextStyle::BodySmall));
  _subtitleLabel->hide();
  titles->addWidget(_subtitleLabel);
  bar->addLayout(titles, 1);
  for (QWidget* action : _config.actions) moveKeepingVisibility(action, _portrait, bar);
  portrait->addLayout(bar);
  _tabBar = new QTabBar(_portrait);
  _tabBar->setObjectName(QStringLiteral("arcadeTabBar"));
  _tabBar->setExpanding(true);
  // Tabs start without text; _retranslate fills the labels in, at the end of the constructor and
  // after each language switch.
  for (int i = 0; i < _config.tabs.size(); ++i) _tabBar->addTab(QString());
  portrait->addWidget(_tabBar);
  // Only the tab bar changes the tab: the views take no swipes.
  _stack = new QStackedWidget(_portrait);
  for (const Tab& tab : _config.tabs) _stack->addWidget(tab.view);
  portrait->addWidget(_stack, 1);
  // Connected after the tabs are added: the first tab added becomes current and emits this signal,
  // which would call setCurrentIndex while the frame is half built.
  connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) { setCurrentIndex(index); });
  root->addWidget(_portrait);

  _landscapeLayer = new QWidget(this);
  _landscapeLayer->setObjectName(QStringLiteral("arcadeLandscape"));
  _landscapeLayer->installEventFilter(this);
  _landscapeBar = new QWidget(_landscapeLayer);
  _landscapeBar->setObjectName(QStringLiteral("arcadeLandscapeBar"));
  auto* corner = new QHBoxLayout(_landscapeBar);
  corner->setContentsMargins(8, 4, 8, 4);
  corner->addWidget(new BackButton(_landscapeBar));
  // The title and the status line (score, moves, time) stay in sight while the game fills the rest.
  auto* landscapeTitles = new QVBoxLayout;
  landscapeTitles->setSpacing(0);
  _landscapeTitle = new ElidedLineLabel(QString(), _landscapeBar);
  _landscapeTitle->setObjectName(QStringLiteral("arcadeLandscapeTitle"));
  QFont landscapeTitleFont = Theme::font(TextStyle::TitleSmall);
  landscapeTitleFont.setBold(true);
  _landscapeTitle->setFont(landscapeTitleFont);
  landscapeTitles->addWidget(_landscapeTitle);
  _landscapeSubtitle = new ElidedLineLabel(QString(), _landscapeBar);
  _landscapeSubtitle->setObjectName(QStringLiteral("arcadeLandscapeSubtitle"));
  _landscapeSubtitle->setFont(Theme::font(TextStyle::BodySmall));
  _landscapeSubtitle->hide();
  landscapeTitles->addWidget(_landscapeSubtitle);
  corner->addLayout(landscapeTitles, 1);
  if (_config.allowLandscapeZoom) {
    _zoomButton = new QToolButton(_landscapeBar);
    _zoomButton->setObjectName(QStringLiteral("arcadeZoomButton"));
    _zoomButton->setAutoRaise(true);
    _zoomButton->setIconSize(QSize(24, 24));
    _zoomButton->setFixedSize(48, 48);
    connect(_zoomButton, &QToolButton::clicked, this, [this] { toggleLandscapeZoom(); });
    corner->addWidget(_zoomButton);
  }
  for (QWidget* button : _config.landscapeBarButtons)
    moveKeepingVisibility(button, _landscapeBar, corner);
  _panelButton = new QToolButton(_landscapeBar);
  _panelButton->setObjectName(QStringLiteral("arcadePanelButton"));
  _panelButton->setAutoRaise(true);
  _panelButton->setIconSize(QSize(24, 24));
  _panelButton->setFixedSize(48, 48);
  _panelButton->setToolTip(QStringLiteral("Panel"));
  _panelButton->setAccessibleName(QStringLiteral("Panel"));
  connect(_panelButton, &QToolButton::clicked, this, [this] { openPanelAtTab(_index); });
  corner->addWidget(_panelButton);
  _gameArea = new QWidget(_landscapeLayer);
  _gameArea->setObjectName(QStringLiteral("arcadeGameArea"));
  // The holder grows beyond _gameArea when zoomed. As its child it is clipped to the area, so an
  // enlarged game does not paint over the bar.
  _gameHolder = new QWidget(_gameArea);
  new QVBoxLayout(_gameHolder);
  _gameHolder->layout()->setContentsMargins(0, 0, 0, 0);
  _scrim = new QWidget(_landscapeLayer);
  _scrim->setObjectName(QStringLiteral("arcadeScrim"));
  _scrim->setProperty("overlay", true);
  _scrim->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 46);"));
  _scrim->installEventFilter(this);
  _scrim->hide();
  _panel = new QWidget(_landscapeLayer);
  _panel->setObjectName(QStringLiteral("arcadeLandscapePanel"));
  _panel->setProperty("overlay", true);
  _panel->setAutoFillBackground(true);
  _panelBody = new QVBoxLayout(_panel);
  _panel->hide();
  root->addWidget(_landscapeLayer);
  _landscapeLayer->hide();
  // A hidden home for the landscape actions while the panel is closed. Hiding the parent keeps
  // them off the screen without touching their own flags.
  _parking = new QWidget(this);
  _parking->hide();
  if (_config.rulesContent) {
    // Belongs to the frame and stays hidden until _updatePanel lends it to the panel's scroll
    // area.
    _config.rulesContent->setParent(this);
    _config.rulesContent->hide();
  }
  _parkLandscapeActions();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  // These three need the finished widgets: texts and icons are set first, then relayout chooses
  // the orientation.
  _retranslate();
  _recolour();
  relayout();
}

void ArcadeGameScaffold::_parkLandscapeActions() {
  // The panel's actions belong to the frame; the panel only shows them while it is open. Parked,
  // each keeps its own choice to show or not (an empty upload button stays hidden in the panel).
  for (QWidget* action : _config.landscapeActions) moveKeepingVisibility(action, _parking, nullptr);
}

void ArcadeGameScaffold::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void ArcadeGameScaffold::_retranslate() {
  _titleLabel->setText(_config.title ? _config.title() : QString());
  _landscapeTitle->setText(_titleLabel->text());
  for (int i = 0; i < _config.tabs.size(); ++i) {
    const ArcadeText& label = _config.tabs[i].label;
    _tabBar->setTabText(i, label ? label() : QString());
  }
  _updateZoomButton();
  // The panel's labels and tooltips are fixed when it is built, so an open panel is rebuilt to
  // take the new language. A closed one is built at its next opening.
  if (_panelOpen) _updatePanel();
}

void ArcadeGameScaffold::_updateZoomButton() {
  // The button exists only when the config allows zoom, while _retranslate and _recolour call here
  // in either case.
  if (!_zoomButton) return;
  _zoomButton->setIcon(makeMaterialIcon(_zoomEnabled ? u"zoom_in_map" : u"zoom_in",
                                        Theme::instance().colors().onSurface));
  const QString tip = _zoomEnabled ? arcadeText("Vypnout přiblížení", "Disable zoom")
                                   : arcadeText("Zapnout přiblížení", "Enable zoom");
  _zoomButton->setToolTip(tip);
  _zoomButton->setAccessibleName(tip);
}

void ArcadeGameScaffold::_recolour() {
  _updateZoomButton();
  _panelButton->setIcon(makeMaterialIcon(u"menu_open", Theme::instance().colors().onSurface));
  if (_panelOpen) _updatePanel();
}

void ArcadeGameScaffold::setSubtitle(const QString& subtitle) {
  // Kept apart from the labels because _updatePanel creates the panel's own label from it at each
  // rebuild.
  _subtitle = subtitle;
  _subtitleLabel->setText(subtitle);
  _subtitleLabel->setVisible(!subtitle.isEmpty());
  _landscapeSubtitle->setText(subtitle);
  _landscapeSubtitle->setVisible(!subtitle.isEmpty());
  // Every clock second may bring one: only the label changes, the panel stays as it is.
  if (_panelSubtitle) {
    _panelSubtitle->setText(subtitle);
    _panelSubtitle->setVisible(!subtitle.isEmpty());
  }
}

// Sets, updates or removes the number at a tab's right side. A count of 0 or less removes it and
// an index without a tab is ignored.
void ArcadeGameScaffold::setTabBadge(int index, int count) {
  if (index < 0 || index >= _tabBar->count()) return;
  if (count <= 0) {
    _badges.remove(index);
    if (QWidget* old = _tabBar->tabButton(index, QTabBar::RightSide)) {
      // The tab lets go of the label before it is deleted, so the tab bar does not hold a pointer
      // to a dying widget.
      _tabBar->setTabButton(index, QTabBar::RightSide, nullptr);
      old->deleteLater();
    }
    return;
  }
  _badges.insert(index, count);
  // An existing label is reused, so raising a count from 2 to 3 changes only its text.
  auto* badge = qobject_cast<QLabel*>(_tabBar->tabButton(index, QTabBar::RightSide));
  if (!badge) {
    badge = new QLabel(_tabBar);
    badge->setObjectName(QStringLiteral("arcadeTabBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("background: #D32F2F; color: white; border-radius: 8px;"
                       " padding: 2px 5px; font-weight: bold; font-size: 10px;"));
    _tabBar->setTabButton(index, QTabBar::RightSide, badge);
  }
  badge->setText(QString::number(count));
}

void ArcadeGameScaffold::setCurrentIndex(int index) {
  const int last = static_cast<int>(_config.tabs.size()) - 1;
  // With no tabs last is -1, and the inner max keeps the range valid, giving index 0.
  const int clamped = std::clamp(index, 0, std::max(0, last));
  const bool changed = clamped != _index;
  // Stored before the tab bar is touched. The bar's signal calls this method again with the same
  // index, and that inner call must find nothing changed, or tabChanged would be emitted twice.
  _index = clamped;
  if (_tabBar->currentIndex() != clamped) _tabBar->setCurrentIndex(clamped);
  // In landscape the stack lacks the game view, so its positions are one off from the tab indexes.
  // _restoreViews sets the page once portrait returns.
  if (!_landscape && _stack->currentIndex() != clamped) _stack->setCurrentIndex(clamped);
  if (_panelOpen) _updatePanel();
  if (changed) emit tabChanged(clamped);
  // tabChanged tells that the index moved, tabShown that its page can be seen. With the panel
  // closed in landscape only the first is sent; openPanelAtTab sends the second itself when the
  // panel is up.
  if (changed && !_openingPanel && (!_landscape || _panelOpen)) emit tabShown(clamped);
}

bool ArcadeGameScaffold::isLandscape() const { return _landscape; }

// Worked out from the frame's current size, so relayout has to place the panel again after each
// resize.
int ArcadeGameScaffold::panelWidth() const {
  return static_cast<int>(AdaptiveBreakpoints(size()).arcadeLandscapePanelWidth());
}

void ArcadeGameScaffold::relayout() {
  // A square frame counts as portrait, as the width must be strictly larger.
  const bool landscape = !_config.portraitOnly && width() > height();
  if (landscape != _landscape) {
    // Set before the views are moved, because _restoreViews reads it to decide whether the game
    // view goes back into the stack.
    _landscape = landscape;
    QWidget* game = _config.tabs.isEmpty() ? nullptr : _config.tabs.first().view;
    if (landscape && game) {
      // Adding the view to this layout takes it out of the tab stack. It is shown explicitly
      // because the stack hides a page that is not current.
      _gameHolder->layout()->addWidget(game);
      game->show();
    } else if (game) {
      if (_panelOpen) {
        // Closing the panel returns the views too, so _restoreViews is called directly only when
        // no panel is open.
        closePanel();
      } else {
        _restoreViews();
      }
    }
    _portrait->setVisible(!landscape);
    _landscapeLayer->setVisible(landscape);
    if (!landscape && _panelOpen) closePanel();
  }
  if (!_landscape) return;
  // Set by hand, as the root layout may apply its geometry only later and the positions below
  // depend on this size.
  _landscapeLayer->setGeometry(rect());
  const QRect area = _landscapeLayer->rect();
  const int barHeight = _landscapeBar->sizeHint().height();
  _landscapeBar->setGeometry(0, 0, area.width(), barHeight);
  _gameArea->setGeometry(0, barHeight, area.width(), std::max(0, area.height() - barHeight));
  const QRect game = _gameArea->rect();
  const double scale = _config.allowLandscapeZoom && _zoomEnabled ? _zoomScale : 1.0;
  const QSize zoomed(static_cast<int>(game.width() * scale),
                     static_cast<int>(game.height() * scale));
  // Centred by the sizes: QRect::center() rounds down, which put an unzoomed game 1 px off the
  // area's left and top edges.
  _gameHolder->setGeometry(QRect(
      QPoint((game.width() - zoomed.width()) / 2, (game.height() - zoomed.height()) / 2), zoomed));
  _scrim->setGeometry(area);
  const int panel = panelWidth();
  _panel->setGeometry(area.width() - panel, 0, panel, area.height());
  if (_panelOpen) {
    // The scrim is raised first and the panel after it, so the scrim covers the game and the bar
    // but not the panel.
    _scrim->raise();
    _panel->raise();
  }
}

void ArcadeGameScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool ArcadeGameScaffold::eventFilter(QObject* watched, QEvent* event) {
  // A press beside the panel closes it and is consumed, so it does not also count as a move in the
  // game beneath.
  if (watched == _scrim && event->type() == QEvent::MouseButtonPress) {
    closePanel();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ArcadeGameScaffold::openPanelAtTab(int index) {
  // Built once, after the tab is chosen.
  _panelOpen = false;
  _openingPanel = true;
  // Where the panel leaves out the game tab, a request for tab 0 becomes tab 1, and that becomes
  // the frame's current tab as well.
  setCurrentIndex(std::max(index, _firstPanelTab()));
  _openingPanel = false;
  _panelOpen = true;
  _updatePanel();
  _scrim->show();
  _panel->show();
  relayout();
  // Sent once here, after the panel is visible. _openingPanel held it back inside setCurrentIndex,
  // which would have announced the page too early.
  emit tabShown(_index);
}

void ArcadeGameScaffold::_restoreViews() {
  // Views of the page go back to their own place, in tab order (the game view stays in the
  // landscape layer while that is shown).
  for (const Tab& tab : _config.tabs) _stack->removeWidget(tab.view);
  // The stack can only append here, so all views are taken out and added again in order. That is
  // what makes a page's position equal its tab index in portrait.
  for (int i = 0; i < _config.tabs.size(); ++i) {
    if (i == 0 && _landscape) continue;
    _stack->addWidget(_config.tabs[i].view);
  }
  if (!_landscape) _stack->setCurrentIndex(_index);
  _panelContent = nullptr;
}

void ArcadeGameScaffold::_clearPanel() {
  // The label is about to be deleted with the header, and setSubtitle would otherwise write to a
  // dead widget at the next update.
  _panelSubtitle = nullptr;
  // Comes before the widgets are taken apart: the actions sit in a row of the panel and would be
  // deleted together with it.
  _parkLandscapeActions();
  while (QLayoutItem* item = _panelBody->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      if (auto* rules = qobject_cast<QScrollArea*>(w)) {
        // A scroll area deletes the widget it holds. The rules are taken out first and returned to
        // the frame, as the next opening needs them again.
        if (QWidget* content = rules->takeWidget()) {
          content->hide();
          content->setParent(this);
        }
      }
      // This is a tab's own view on loan. It goes back to the frame and from there into the stack
      // through _restoreViews.
      if (w == _panelContent) {
        w->setParent(this);
      } else {
        // Deletion is put off because this often runs inside a click of one of these very buttons,
        // a panel tab or the close button.
        w->deleteLater();
      }
    }
    // takeAt hands over the layout item, and deleting it leaves its widget alone. A stretch has an
    // item but no widget.
    delete item;
  }
  _restoreViews();
}

void ArcadeGameScaffold::closePanel() {
  // Cleared first, so that anything reacting to the teardown already sees the panel as closed.
  _panelOpen = false;
  _clearPanel();
  if (!_landscape) _stack->setCurrentIndex(_index);
  _scrim->hide();
  _panel->hide();
}

// Switching on allows zooming without choosing a scale, which setZoomScale then supplies.
// Switching off returns the game to the size of its area.
void ArcadeGameScaffold::toggleLandscapeZoom() {
  _zoomEnabled = !_zoomEnabled;
  if (!_zoomEnabled) _zoomScale = 1.0;  // back to identity when switched off
  _updateZoomButton();
  relayout();
}

void ArcadeGameScaffold::setZoomScale(double scale) {
  if (!_zoomEnabled) return;
  // Held between 1 and 5: a request for 7 gives 5 and one for 0.5 gives 1, so the game never gets
  // smaller than its area.
  _zoomScale = std::clamp(scale, 1.0, 5.0);
  relayout();
}

int ArcadeGameScaffold::_firstPanelTab() const {
  // The game tab is left out only when another tab exists, as the panel would otherwise have no
  // tab at all.
  return _config.panelLeavesOutGameTab && _config.tabs.size() >= 2 ? 1 : 0;
}

// The list starts at _firstPanelTab, so entry k belongs to tab _firstPanelTab() + k. Tab 0 is
// named after the rules when there are some, because the panel shows them in the game's place.
QStringList ArcadeGameScaffold::panelTabLabels() const {
  QStringList labels;
  for (int i = _firstPanelTab(); i < _config.tabs.size(); ++i) {
    const ArcadeText& label = _config.tabs[i].label;
    labels << (i == 0 && _config.rulesContent ? arcadeText("Pravidla", "Rules")
               : label                        ? label()
                                              : QString());
  }
  return labels;
}

int ArcadeGameScaffold::panelContentIndex() const {
  // Tab 0 cannot show its own view here, since the game already stands in the landscape area. The
  // rules take its place, or -1 says there is nothing to show.
  if (_index > 0) return _index;
  return _config.rulesContent ? 0 : -1;
}

void ArcadeGameScaffold::_updatePanel() {
  // The panel is built anew from the state: header, actions, tab row, content.
  _clearPanel();

  auto* header = new QWidget(_panel);
  auto* headerRow = new QHBoxLayout(header);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("arcadePanelClose"));
  close->setIcon(makeMaterialIcon(u"close", Theme::instance().colors().onSurface));
  const QString closeTip = arcadeText("Zavřít panel", "Close panel");
  close->setToolTip(closeTip);
  close->setAccessibleName(closeTip);
  connect(close, &QToolButton::clicked, this, [this] { closePanel(); });
  headerRow->addWidget(close);
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(_config.title ? _config.title() : QString(), header);
  title->setTextFormat(Qt::PlainText);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  titles->addWidget(title);
  _panelSubtitle = arcadeLabel(_subtitle, header);
  _panelSubtitle->setObjectName(QStringLiteral("arcadePanelSubtitle"));
  _panelSubtitle->setVisible(!_subtitle.isEmpty());
  titles->addWidget(_panelSubtitle);
  headerRow->addLayout(titles, 1);
  _panelBody->addWidget(header);

  if (!_config.landscapeActions.isEmpty()) {
    auto* actions = new QWidget(_panel);
    auto* row = new QHBoxLayout(actions);
    // Borrowed from _parking, each with its own choice to show or not; _clearPanel moves them
    // back.
    for (QWidget* action : _config.landscapeActions) moveKeepingVisibility(action, actions, row);
    row->addStretch(1);
    _panelBody->addWidget(actions);
  }

  _panelTabs = new QWidget(_panel);
  _panelTabs->setObjectName(QStringLiteral("arcadePanelTabs"));
  auto* tabs = new QHBoxLayout(_panelTabs);
  tabs->setContentsMargins(8, 0, 8, 0);
  tabs->setSpacing(6);
  const QStringList labels = panelTabLabels();
  const int first = _firstPanelTab();
  // i is the tab's index in the config and i - first its place in labels: with three tabs and
  // first = 1, tabs 1 and 2 take labels[0] and labels[1].
  for (int i = first; i < first + labels.size(); ++i) {
    auto* tab = new QPushButton(labels[i - first], _panelTabs);
    tab->setObjectName(QStringLiteral("arcadePanelTab_%1").arg(i));
    tab->setMinimumHeight(40);
    tab->setCheckable(true);
    tab->setChecked(i == _index);
    setButtonKind(tab, ButtonKind::segment);
    // Leads to a rebuild of the panel through setCurrentIndex, which also checks the right tab and
    // replaces this button.
    connect(tab, &QPushButton::clicked, this, [this, i] { setCurrentIndex(i); });
    // Each at least as wide as its label ("Moje výsledky" is twice "Pravidla"), the rest shared;
    // three labels fit the narrow panel only with less padding than a segment's.
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tab->setStyleSheet(QStringLiteral("padding-left: 8px; padding-right: 8px;"));
    tabs->addWidget(tab);
  }
  _panelBody->addWidget(_panelTabs);

  const int content = panelContentIndex();
  if (content == 0) {
    auto* scroll = new QScrollArea(_panel);
    scroll->setObjectName(QStringLiteral("arcadePanelRules"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_config.rulesContent);
    _config.rulesContent->show();
    _panelBody->addWidget(scroll, 1);
  } else if (content > 0) {
    // Remembered so that _clearPanel gives the view back instead of deleting it. Adding it here
    // takes it out of the stack, where it may have been hidden, hence the show().
    _panelContent = _config.tabs[content].view;
    _panelBody->addWidget(_panelContent, 1);
    _panelContent->show();
  } else {
    // With no content the stretch keeps the header and tabs at the top instead of letting them
    // spread over the height.
    _panelBody->addStretch(1);
  }
}
