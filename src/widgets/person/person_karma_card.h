#pragma once
// One person's karma for one year on their detail page: the value in the karma colour with the
// status (a tap shows the legend of all statuses), the titles, what the person handed out, and a
// button that opens the course of the karma when the history has more than one point. It shows
// what the karma holder's caches hold and starts its three loads once, after its first frame; a
// new year only looks up that year's entries. Texts are fixed Czech.

#include <QWidget>
#include <optional>

#include "models/karma_models.h"

class KarmaProvider;
class ProgressRing;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The status legend: emoji, label and the range text, from the top status down.
struct KarmaLegendRow {
  QString emoji;
  QString label;
  QString range;
};
const QList<KarmaLegendRow>& karmaStatusLegend();

// "Rozdal 3.0 b. odměn a 2.5 b. trestů." unless the server sent its own sentence.
QString karmaGivenSentence(const KarmaGivenData& given);

class PersonKarmaCard : public QWidget {
  Q_OBJECT
 public:
  PersonKarmaCard(KarmaProvider* karma, qint64 personId, std::optional<int> year,
                  QWidget* parent = nullptr);

  void setYear(std::optional<int> year);

  // The parts on show, for their readers.
  bool showsProgress() const;
  QString valueText() const;   // empty without a detail
  QString noDataText() const;  // the grey text while shown, else empty
  QStringList givenChipTexts() const;
  QString givenSentenceText() const;
  QPushButton* historyButton() const { return _historyButton; }
  QList<QPushButton*> titleChips() const { return _titleChips; }
  QWidget* statusBadge() const { return _badge; }

  // The legend dialog's rows with the marked one (by exact label); opened by the badge.
  void showLegend();
  void showHistory();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();

  KarmaProvider* _karma;
  qint64 _personId;
  std::optional<int> _year;
  bool _loadsStarted = false;
  ProgressRing* _progress = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  QLabel* _value = nullptr;
  QLabel* _noData = nullptr;
  QLabel* _sentence = nullptr;
  QList<QLabel*> _givenChips;
  QWidget* _badge = nullptr;
  QPushButton* _historyButton = nullptr;
  QList<QPushButton*> _titleChips;
};
