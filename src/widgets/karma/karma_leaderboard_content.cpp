/*
 * Draws a ranked list of people with their karma, plus an overview panel built from the same rows.
 * setState stores the year and hands the entries to the model; the list paints from the model's
 * rows, and _rebuildSummary derives the chips and the leading tiles from them, so both sides show
 * the same data. A click on a row or on a tile ends in the one _onTap callback. Layout is a
 * separate path: _placeSummary runs at the end of construction and after each resize, deciding
 * whether the panel shows and which margins apply, without touching its content.
 */
#include "widgets/karma/karma_leaderboard_content.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/karma_format.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/karma/karma_views.h"

namespace {

// The vertical offsets in paintRow are tuned to this height: in a 76 px row the card takes 68 px,
// and the blocks inside it 52 px, split into halves of 26.
constexpr int kKarmaRowHeight = 76;
constexpr int kKarmaSummaryWidth = 320;

// Blank or empty input gives an empty string. A character outside the basic plane takes two
// QChars, a surrogate pair, so both are kept; cutting after one would leave half a character. For
// example " eva" gives "E".
QString firstCharacterUpper(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

}  // namespace

QString karmaEntryName(const KarmaLeaderboardEntry& entry) {
  return (entry.sName + u' ' + entry.sSurname).trimmed();
}

QString karmaEntryInitials(const KarmaLeaderboardEntry& entry) {
  return firstCharacterUpper(entry.sName) + firstCharacterUpper(entry.sSurname);
}

// An entry with neither part gives an empty string, and the separator appears only between two
// parts, so a lone group name stands without it.
QString karmaEntrySubtitle(const KarmaLeaderboardEntry& entry) {
  QStringList parts;
  if (!entry.sNickname.isEmpty()) parts << u'"' + entry.sNickname + u'"';
  if (!entry.sGroupName.isEmpty()) parts << entry.sGroupName;
  return parts.join(QStringLiteral(" · "));
}

// The early return keeps an empty list from dividing zero by zero, which would show as
// not-a-number in the average chip. Karma of 10, 20 and 60 gives 30.
double karmaAverage(const QList<KarmaLeaderboardEntry>& entries) {
  if (entries.isEmpty()) return 0;
  double sum = 0;
  for (const KarmaLeaderboardEntry& entry : entries) sum += entry.fKarma;
  return sum / entries.size();
}

// The rank is not stored in the entry: it is the row's position plus one, so it follows whatever
// order the rows were set in. Roles not listed here give an empty variant; the row delegate takes
// the entry from the model's rows() instead.
QVariant KarmaLeaderboardModel::data(const QModelIndex& index, int role) const {
  const KarmaLeaderboardEntry* found = rowOf(index);
  if (!found) return {};
  const KarmaLeaderboardEntry& entry = *found;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // The rank goes in first and the two texts in a single arg call, which replaces both markers
      // in one pass, so a "%3" inside a name is not mistaken for a placeholder.
      return QStringLiteral("#%1 %2 %3")
          .arg(index.row() + 1)
          .arg(karmaEntryName(entry), karmaText(entry.fKarma));
    case RankRole:
      return index.row() + 1;
    default:
      return {};
  }
}

KarmaLeaderboardRowDelegate::KarmaLeaderboardRowDelegate(QObject* parent)
    : ThemedRowDelegate(kKarmaRowHeight, parent) {
  setTintsCards(true);
}

// Positions are worked out from both ends: rank and initials from the left, karma and status from
// the right, and the name and subtitle get the width between them. The trailing block must
// therefore be known before the text rectangle is computed.
void KarmaLeaderboardRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QRect& rect, const QModelIndex& index,
                                           const ColorScheme& colors) const {
  // The delegate needs the concrete model to reach the entry. Behind a proxy model the cast gives
  // null and the row stays unpainted; a row past the end is skipped the same way.
  const auto* model = qobject_cast<const KarmaLeaderboardModel*>(index.model());
  if (!model || index.row() >= model->rows().size()) return;
  const KarmaLeaderboardEntry& entry = model->rows().at(index.row());
  const QColor karma = karmaColor(entry.fKarma);
  // Paired with the restore at the end, so the pen, brush, font and antialiasing set here do not
  // leak into whatever is painted next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  // The card.
  const QRect card = rect.adjusted(0, 4, 0, -4);
  painter->setPen(colors.outlineVariant);
  painter->setBrush(tinted(colors.surfaceContainerLow, option, colors));
  painter->drawRoundedRect(card, 12, 12);
  const QRect inner = card.adjusted(12, 0, -12, 0);

  // Rank, amber and larger for a gold status.
  QFont rankFont = Theme::font(TextStyle::TitleSmall);
  rankFont.setBold(true);
  if (entry.status.gold) rankFont = scaledFont(rankFont, 1.2);
  painter->setFont(rankFont);
  painter->setPen(entry.status.gold ? karma_colors::amber : colors.grey600);
  // The column has a fixed width, and the initials circle is placed from its right edge, so
  // circles and names line up between rows whether the rank has one digit or three.
  const QRect rankRect(inner.left(), inner.top(), 44, inner.height());
  painter->drawText(rankRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QStringLiteral("#%1").arg(index.row() + 1));

  // Initials on a tint of the karma colour.
  const QRect circle(rankRect.right() + 4, inner.center().y() - 20, 40, 40);
  painter->setPen(Qt::NoPen);
  painter->setBrush(karmaTint(karma));
  painter->drawEllipse(circle);
  QFont bold = Theme::font(TextStyle::TitleSmall);
  bold.setBold(true);
  painter->setFont(bold);
  painter->setPen(karma);
  painter->drawText(circle, Qt::AlignCenter, karmaEntryInitials(entry));

  // Karma and status at the end.
  const int trailingWidth = 120;
  // The text block later subtracts 20 px: 12 between circle and name, and 8 between the name and
  // this rectangle.
  const QRect trailing(inner.right() - trailingWidth, inner.top() + 8, trailingWidth,
                       inner.height() - 16);
  QFont value = Theme::font(TextStyle::TitleMedium);
  value.setBold(true);
  painter->setFont(value);
  painter->setPen(karma);
  // Karma keeps to the upper half, leaving the lower one for the pill. With a height of 52 the
  // karma fills pixels 0 to 25 and the pill 27 to 46.
  painter->drawText(trailing.adjusted(0, 0, 0, -trailing.height() / 2),
                    Qt::AlignRight | Qt::AlignVCenter, karmaText(entry.fKarma));
  if (!entry.status.label.isEmpty()) {
    QFont small = Theme::font(TextStyle::LabelSmall);
    painter->setFont(small);
    const QFontMetrics metrics(small);
    // The label gets 8 px on each side, up to the width of the trailing block. A 50 px label makes
    // a 66 px pill and is drawn whole; a 150 px label is held to 120 px and elided to 112.
    const int pillWidth =
        std::min(trailingWidth, metrics.horizontalAdvance(entry.status.label) + 16);
    const QRect pill(trailing.right() - pillWidth, trailing.center().y() + 2, pillWidth, 20);
    painter->setPen(Qt::NoPen);
    painter->setBrush(entry.status.gold ? karmaTint(karma_colors::amber, 0.25)
                                        : Theme::withOpacity(colors.grey600, 0.15));
    painter->drawRoundedRect(pill, 10, 10);
    painter->setPen(colors.onSurface);
    painter->drawText(pill, Qt::AlignCenter,
                      metrics.elidedText(entry.status.label, Qt::ElideRight, pillWidth - 8));
  }

  // Name over subtitle.
  const QRect text(circle.right() + 12, inner.top() + 8, trailing.left() - circle.right() - 20,
                   inner.height() - 16);
  QFont nameFont = Theme::font(TextStyle::TitleSmall);
  nameFont.setWeight(QFont::Medium);
  painter->setFont(nameFont);
  painter->setPen(colors.onSurface);
  // The name sits at the bottom of the upper half and the subtitle at the top of the lower half,
  // so the two lines meet around the middle instead of drifting apart in their boxes.
  const QRect nameRect = text.adjusted(0, 0, 0, -text.height() / 2);
  painter->drawText(
      nameRect, Qt::AlignLeft | Qt::AlignBottom,
      QFontMetrics(nameFont).elidedText(karmaEntryName(entry), Qt::ElideRight, nameRect.width()));
  const QFont subtitleFont = Theme::font(TextStyle::BodySmall);
  painter->setFont(subtitleFont);
  painter->setPen(colors.onSurfaceVariant);
  const QRect subtitleRect = text.adjusted(0, text.height() / 2 + 2, 0, 0);
  painter->drawText(
      subtitleRect, Qt::AlignLeft | Qt::AlignTop,
      QFontMetrics(subtitleFont)
          .elidedText(karmaEntrySubtitle(entry), Qt::ElideRight, subtitleRect.width()));
  painter->restore();
}

// The callback may be empty; both places that call it check first. The panel stays without content
// until setState or a language change builds it. _placeSummary comes last because it needs the
// panel and the layout to exist.
KarmaLeaderboardContent::KarmaLeaderboardContent(OnPersonTap onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("KarmaLeaderboardContent"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);

  _summary = new QFrame(this);
  _summary->setObjectName(QStringLiteral("karmaSummaryPanel"));
  _summary->setFixedWidth(kKarmaSummaryWidth);
  _summaryLayout = new QVBoxLayout(_summary);
  row->addWidget(_summary, 0, Qt::AlignTop);

  _model = new KarmaLeaderboardModel(this);
  _list = new QListView(this);
  _list->setObjectName(QStringLiteral("karmaLeaderboardList"));
  _list->setModel(_model);
  // A view does not take ownership of its delegate, so the list is given as the parent and deletes
  // it.
  _list->setItemDelegate(new KarmaLeaderboardRowDelegate(_list));
  _list->setUniformItemSizes(true);
  fitListRowsToViewport(_list);
  _list->setFrameShape(QFrame::NoFrame);
  _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _list->setAccessibleName(tr2("Karma žebříček", "Karma leaderboard"));
  connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.row() < _model->rows().size() && _onTap) _onTap(_model->rows().at(index.row()));
  });
  connect(_list, &QListView::activated, _list, &QListView::clicked);
  _pull = new PullToRefresh(_list, this);
  row->addWidget(_pull, 1);
  _placeSummary();
}

// The year and the rows must be stored before the rebuild, which reads both from the members.
// Without a year the year chip reads "All".
void KarmaLeaderboardContent::setState(const QList<KarmaLeaderboardEntry>& entries,
                                       std::optional<int> year) {
  _year = year;
  _model->setRows(entries);
  _rebuildSummary();
}

QStringList KarmaLeaderboardContent::summaryTexts() const {
  QStringList texts;
  for (const QLabel* chip : _chips) texts << chip->text();
  return texts;
}

// Builds the whole panel anew on each call, so the old content is cleared first, and _chips with
// it, to keep summaryTexts to the current labels. Texts, colours and karma values are fixed when
// the labels are made; a later change shows only after another rebuild.
void KarmaLeaderboardContent::_rebuildSummary() {
  clearKarmaLayout(_summaryLayout);
  _chips.clear();
  const ColorScheme& colors = Theme::instance().colors();
  auto* heading = new QHBoxLayout;
  auto* sparkle = new QLabel(_summary);
  sparkle->setPixmap(materialIconPixmap(u"auto_awesome", 20, colors.primary));
  heading->addWidget(sparkle);
  auto* title = new QLabel(tr2("Přehled žebříčku", "Leaderboard overview"), _summary);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  heading->addWidget(title, 1);
  _summaryLayout->addLayout(heading);

  const QList<KarmaLeaderboardEntry>& entries = _model->rows();
  const QString all = tr2("Vše", "All");
  const std::pair<QString, QString> chips[] = {
      {tr2("Rok", "Year"), _year ? QString::number(*_year) : all},
      {tr2("Osob", "People"), QString::number(entries.size())},
      {tr2("Průměr", "Average"), karmaText(karmaAverage(entries))},
  };
  auto* chipRow = new KarmaWrapLayout;
  for (const auto& [label, value] : chips) {
    auto* chip = new QLabel(label + QStringLiteral(": ") + value, _summary);
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("karmaSummaryChip"));
    chipRow->addWidget(chip);
    _chips << chip;
  }
  _summaryLayout->addLayout(chipRow);

  auto* topTitle = new QLabel(tr2("První trojka", "Top three"), _summary);
  topTitle->setFont(bold);
  _summaryLayout->addWidget(topTitle);
  // The explicit qsizetype is needed because the literal is an int and std::min wants one type.
  // Two entries give two tiles, and an empty list leaves the title alone.
  for (int i = 0; i < std::min<qsizetype>(3, entries.size()); ++i) {
    // A copy rather than a reference: the click handler below captures it, and the tile's person
    // must stay valid even after the model's rows are replaced.
    const KarmaLeaderboardEntry entry = entries.at(i);
    auto* tile = new QPushButton(_summary);
    tile->setObjectName(QStringLiteral("karmaTopEntry"));
    setButtonKind(tile, ButtonKind::navigation);
    tile->setMinimumHeight(40);
    // The button has no text of its own, only child labels, so assistive tools get the rank, name
    // and karma from here.
    tile->setAccessibleName(QStringLiteral("%1  %2  %3")
                                .arg(i + 1)
                                .arg(karmaEntryName(entry), karmaText(entry.fKarma)));
    // The rank and name read in the row's own colour; the karma keeps its colour of meaning.
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(16, 0, 16, 0);
    auto* name = new QLabel(QStringLiteral("%1  %2").arg(i + 1).arg(karmaEntryName(entry)), tile);
    // Names are data: left to detect the format itself, a QLabel could render a name containing
    // tags as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(bold);
    auto* value = new QLabel(karmaText(entry.fKarma), tile);
    value->setFont(bold);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(karmaColor(entry.fKarma))));
    // The labels cover most of the button, so they let the mouse through and presses and hovering
    // reach the button itself.
    for (QLabel* part : {name, value}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    tileRow->addWidget(name, 1);
    tileRow->addWidget(value);
    connect(tile, &QPushButton::clicked, this, [this, entry] {
      if (_onTap) _onTap(entry);
    });
    _summaryLayout->addWidget(tile);
  }
  _summaryLayout->addStretch();
}

// Without the panel the side margins drop to zero and the list gets the full width. isVisibleTo is
// used because isVisible stays false until the window is shown, and the first call comes from the
// constructor.
void KarmaLeaderboardContent::_placeSummary() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  _summary->setVisible(breakpoints.isLandscape() && breakpoints.isTabletOrLarger());
  const int margin = static_cast<int>(breakpoints.horizontalPadding());
  layout()->setContentsMargins(_summary->isVisibleTo(this) ? margin : 0, 0,
                               _summary->isVisibleTo(this) ? margin : 0, 0);
}

void KarmaLeaderboardContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeSummary();
}

void KarmaLeaderboardContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The labels hold text already chosen for the old language, so they are made again from the
  // stored year and rows.
  if (event->type() == QEvent::LanguageChange) _rebuildSummary();
}
