/*
 * Shows one person's karma for one year, or for no particular year, as a card: the value with its
 * status, the titles, the rewards and punishments given, and a way to the history. The card keeps
 * no copy of the data. The first showing starts three loads in the provider, each change the
 * provider reports rebuilds the body from its caches, and the accessors read the texts back from
 * the labels of the latest build. The legend dialog and the history sheet read the caches again
 * when they open, so they can be newer than the widget that was clicked.
 */
#include "widgets/person/person_karma_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/karma_provider.h"
#include "utils/karma_format.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/karma/karma_views.h"

// The rows run from the highest status down and the first range that fits counts: 120 is not above
// 120, so it belongs to the second row, as does 80. The ranges are only display text and nothing
// here computes with them. showLegend finds the current row by comparing the label with the status
// label in the data, so a reworded label would no longer be highlighted.
const QList<KarmaLegendRow>& karmaStatusLegend() {
  static const QList<KarmaLegendRow> rows = {
      {QStringLiteral("🏆"), QStringLiteral("Táborová legenda"), QStringLiteral("karma > 120")},
      {QStringLiteral("😇"), QStringLiteral("Slušňák"), QStringLiteral("karma ≥ 80")},
      {QStringLiteral("🙂"), QStringLiteral("Standardní táborník"), QStringLiteral("karma ≥ 30")},
      {QStringLiteral("😕"), QStringLiteral("Černá ovce"), QStringLiteral("karma ≥ 0")},
      {QStringLiteral("😈"), QStringLiteral("Veřejný nepřítel"), QStringLiteral("karma < 0")},
  };
  return rows;
}

// A sentence delivered with the data wins; the composed one is the fallback when that text is
// empty.
QString karmaGivenSentence(const KarmaGivenData& given) {
  if (!given.sText.isEmpty()) return given.sText;
  return QStringLiteral("Rozdal ") + karmaText(given.fReward) + QStringLiteral(" b. odměn a ") +
         karmaText(given.fPunishment) + QStringLiteral(" b. trestů.");
}

// The frame, header and divider are built once, and only the content of _body is replaced later.
// The first _rebuild has to come last, because it uses _progress and _bodyLayout.
PersonKarmaCard::PersonKarmaCard(KarmaProvider* karma, qint64 personId, std::optional<int> year,
                                 QWidget* parent)
    : QWidget(parent), _karma(karma), _personId(personId), _year(year) {
  setObjectName(QStringLiteral("PersonKarmaCard"));
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Karma"), frame);
  title->setFont(Theme::font(TextStyle::TitleMedium));
  header->addWidget(title, 1);
  _progress = new ProgressRing(16, frame);
  header->addWidget(_progress);
  layout->addLayout(header);
  auto* divider = new QFrame(frame);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);
  _body = new QWidget(frame);
  _bodyLayout = new QVBoxLayout(_body);
  _bodyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_body);
  // The signal carries no person or year here, so a change that concerns another person rebuilds
  // this card too.
  connect(_karma, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void PersonKarmaCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears; the flag keeps the loads to the first one.
  if (_loadsStarted) return;
  _loadsStarted = true;
  // The loads start from the event loop, after the show event has been handled. With the card as
  // context the timer is dropped if the card is destroyed first. The year is read when the timer
  // fires, so a setYear call made before that decides what is loaded.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    // The loads fill the holder's caches also when the card has gone meanwhile.
    spawn(_karma->fetchPersonDetail(_personId, _year), QStringLiteral("PersonKarmaCard.detail"));
    spawn(_karma->fetchHistory(_personId, _year), QStringLiteral("PersonKarmaCard.history"));
    spawn(_karma->fetchGiven(_personId, _year), QStringLiteral("PersonKarmaCard.given"));
  });
}

void PersonKarmaCard::setYear(std::optional<int> year) {
  // Two empty optionals compare equal, so setting "no year" again does not rebuild either.
  if (year == _year) return;
  _year = year;
  _rebuild();
}

// Asks relative to the card, so the answer is right even while the card or its window is hidden;
// isVisible would then be false.
bool PersonKarmaCard::showsProgress() const { return _progress->isVisibleTo(this); }
// The label pointers are null when the current body lacks that part, and the text is then empty.
QString PersonKarmaCard::valueText() const { return _value ? _value->text() : QString(); }
QString PersonKarmaCard::noDataText() const { return _noData ? _noData->text() : QString(); }
QString PersonKarmaCard::givenSentenceText() const {
  return _sentence ? _sentence->text() : QString();
}
QStringList PersonKarmaCard::givenChipTexts() const {
  QStringList texts;
  for (const QLabel* chip : _givenChips) texts << chip->text();
  return texts;
}

// Clears the body and fills it again from the caches. The pointers are reset before the early
// return, so that without a detail the accessors report empty texts instead of reaching for labels
// of the previous build.
void PersonKarmaCard::_rebuild() {
  clearKarmaLayout(_bodyLayout);
  _value = nullptr;
  _noData = nullptr;
  _sentence = nullptr;
  _badge = nullptr;
  _historyButton = nullptr;
  _givenChips.clear();
  _titleChips.clear();

  const std::optional<KarmaPersonDetail> detail = _karma->getCachedDetail(_personId, _year);
  // The ring appears only while there is nothing to show: during a reload with a cached detail the
  // old values stay and no ring is drawn.
  _progress->setVisible(_karma->isLoading() && !detail);
  if (!detail) {
    // While loading, the body stays empty and the ring speaks for it; the "no data" text waits
    // until loading has ended.
    if (!_karma->isLoading()) {
      _noData = new QLabel(QStringLiteral("Karma data nejsou k dispozici"), _body);
      _noData->setStyleSheet(QStringLiteral("color: #757575;"));
      _bodyLayout->addWidget(_noData);
    }
    return;
  }
  const QColor color = karmaColor(detail->fKarma);
  auto* valueRow = new QHBoxLayout;
  _value = new QLabel(karmaText(detail->fKarma), _body);
  QFont big = Theme::font(TextStyle::HeadlineMedium);
  big.setBold(true);
  _value->setFont(big);
  _value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
  valueRow->addWidget(_value);
  auto* badge = new KarmaStatusBadge(detail->status, _body);
  badge->setCursor(Qt::PointingHandCursor);
  connect(badge, &KarmaStatusBadge::clicked, this, [this] { showLegend(); });
  _badge = badge;
  valueRow->addWidget(badge);
  valueRow->addStretch();
  _bodyLayout->addLayout(valueRow);

  const QList<KarmaTitle> titles = detail->profile.allTitles();
  if (!titles.isEmpty()) {
    auto* titleRow = new KarmaWrapLayout;
    for (const KarmaTitle& title : titles) {
      auto* chip = new QPushButton(title.emoji + u' ' + title.title, _body);
      chip->setObjectName(QStringLiteral("karmaTitleChip"));
      // A title without a description has nothing to open, so its chip cannot be clicked.
      chip->setEnabled(!title.description.isEmpty());
      // The title is captured by value because the list it comes from ends with this call. The
      // dialog is a child of the card, not of the chip, so a rebuild of the body does not take it
      // away.
      connect(chip, &QPushButton::clicked, this, [this, title] {
        auto* dialog = new DialogOverlay(this);
        dialog->setTitle(title.emoji + u' ' + title.title);
        auto* text = new QLabel(title.description, dialog);
        // By default a QLabel guesses the format, and a text that looks like markup would be
        // rendered as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        dialog->body()->addWidget(text);
        dialog->addButton(QStringLiteral("OK"), QStringLiteral("text"),
                          [dialog] { dialog->finish(std::nullopt); });
        dialog->open();
      });
      titleRow->addWidget(chip);
      _titleChips << chip;
    }
    _bodyLayout->addLayout(titleRow);
  }

  const std::optional<KarmaGivenData> given = _karma->getCachedGiven(_personId, _year);
  // One positive amount is enough for the whole section: with 0 rewards and 5 punishments both
  // chips appear. With both at zero even a delivered sentence stays hidden.
  if (given && (given->fReward > 0 || given->fPunishment > 0)) {
    auto* line = new QFrame(_body);
    line->setFrameShape(QFrame::HLine);
    _bodyLayout->addWidget(line);
    auto* giverRow = new QHBoxLayout;
    auto* emoji =
        new QLabel(given->sEmoji.isEmpty() ? QStringLiteral("⚖️") : given->sEmoji, _body);
    emoji->setTextFormat(Qt::PlainText);
    giverRow->addWidget(emoji);
    _sentence = new QLabel(karmaGivenSentence(*given), _body);
    _sentence->setTextFormat(Qt::PlainText);
    _sentence->setWordWrap(true);
    giverRow->addWidget(_sentence, 1);
    _bodyLayout->addLayout(giverRow);
    auto* chips = new QHBoxLayout;
    _givenChips << makeKarmaColorChip(QStringLiteral("🌟 +") + karmaText(given->fReward),
                                      karma_colors::green, _body)
                << makeKarmaColorChip(QStringLiteral("💀 −") + karmaText(given->fPunishment),
                                      karma_colors::red, _body);
    for (QLabel* chip : _givenChips) chips->addWidget(chip);
    chips->addStretch();
    _bodyLayout->addLayout(chips);
  }

  const std::optional<KarmaHistory> history = _karma->getCachedHistory(_personId, _year);
  // A course needs at least two points, so a history with a single entry gets no button.
  if (history && history->history.size() > 1) {
    _historyButton = new QPushButton(QStringLiteral("Průběh karmy →"), _body);
    _historyButton->setObjectName(QStringLiteral("karmaHistoryButton"));
    _historyButton->setFlat(true);
    connect(_historyButton, &QPushButton::clicked, this, [this] { showHistory(); });
    _bodyLayout->addWidget(_historyButton, 0, Qt::AlignRight);
  }
}

void PersonKarmaCard::showLegend() {
  const std::optional<KarmaPersonDetail> detail = _karma->getCachedDetail(_personId, _year);
  // The cache may have changed since the badge was built, so the detail is checked again.
  if (!detail) return;
  const QColor color = karmaColor(detail->fKarma);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("karmaLegendDialog"));
  dialog->setTitle(QStringLiteral("Karma statusy"));
  for (const KarmaLegendRow& row : karmaStatusLegend()) {
    const bool current = row.label == detail->status.label;
    auto* rowWidget = new QFrame(dialog);
    rowWidget->setObjectName(current ? QStringLiteral("karmaLegendCurrent")
                                     : QStringLiteral("karmaLegendRow"));
    if (current) {
      const QColor tint = karmaTint(color, 0.12);
      // The rule names the frame by its object name because QLabel derives from QFrame: a bare
      // QFrame selector would also draw the border and background around the labels in the row.
      rowWidget->setStyleSheet(
          QStringLiteral("QFrame#karmaLegendCurrent { background: rgba(%1, %2, %3, %4); "
                         "border: 1px solid %5; border-radius: 8px; }")
              .arg(tint.red())
              .arg(tint.green())
              .arg(tint.blue())
              .arg(tint.alphaF())
              .arg(Theme::css(color)));
    }
    auto* rowLayout = new QHBoxLayout(rowWidget);
    rowLayout->addWidget(new QLabel(row.emoji, rowWidget));
    auto* texts = new QVBoxLayout;
    auto* label = new QLabel(row.label, rowWidget);
    QFont font = label->font();
    font.setBold(current);
    label->setFont(font);
    texts->addWidget(label);
    auto* range = new QLabel(row.range, rowWidget);
    range->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
    texts->addWidget(range);
    rowLayout->addLayout(texts, 1);
    if (current) {
      auto* arrow = new QLabel(rowWidget);
      arrow->setPixmap(materialIconPixmap(u"arrow_back", 18, color));
      rowLayout->addWidget(arrow);
    }
    dialog->body()->addWidget(rowWidget);
  }
  dialog->addButton(QStringLiteral("OK"), QStringLiteral("text"),
                    [dialog] { dialog->finish(std::nullopt); });
  dialog->open();
}

void PersonKarmaCard::showHistory() {
  const std::optional<KarmaPersonDetail> detail = _karma->getCachedDetail(_personId, _year);
  const std::optional<KarmaHistory> history = _karma->getCachedHistory(_personId, _year);
  // The chart needs both the history and the current karma. The check comes before the sheet is
  // created, since the sheet starts without a parent and an early return after that would leave it
  // behind.
  if (!detail || !history) return;
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("karmaHistorySheet"));
  auto* layout = new QVBoxLayout(sheet);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(QStringLiteral("Průběh karmy"), sheet), 1);
  auto* close = new QToolButton(sheet);
  close->setIcon(makeMaterialIcon(u"close", Theme::instance().colors().onSurface));
  close->setAccessibleName(QStringLiteral("Zavřít"));
  connect(close, &QToolButton::clicked, sheet, [sheet] { BottomSheet::close(sheet, {}); });
  header->addWidget(close);
  layout->addLayout(header);
  auto* chart = new KarmaLineChart(*history, detail->fKarma, true, sheet);
  chart->setMinimumHeight(200);
  layout->addWidget(chart, 1);
  BottomSheetOptions options;
  // Equal start, minimum and maximum fractions leave the sheet a single size.
  options.initialFraction = 0.45;
  options.minFraction = 0.45;
  options.maxFraction = 0.45;
  // The coroutine takes its values as parameters, not captures. Parameters are copied into the
  // coroutine's frame, while captures live in the lambda object, a temporary that is gone once
  // this statement ends, though the coroutine resumes later, when the sheet closes.
  spawn(
      [](QWidget* context, QWidget* content, BottomSheetOptions sheetOptions) -> QCoro::Task<void> {
        co_await showModalBottomSheet(context, content, sheetOptions);
      }(this, sheet, options),
      QStringLiteral("PersonKarmaCard.history"), ErrorKind::caught);
}
