/*
 * Supplies, filters and paints the list of campers the position can be shared with. The model
 * holds the campers and two marks kept by id: the set already shared with and the one being saved.
 * Changing a mark announces changed data and leaves the rows in place. The filter sits directly on
 * that model and passes rows by the lower-cased search text. The delegate reads its texts and
 * marks through roles, so it paints the same whether the view shows the model or the filter.
 */
#include "widgets/explorer/explorer_share_candidates.h"

#include <QPainter>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace explorer_share_candidates_detail {

constexpr int kIcon = 24;
constexpr int kGap = 16;
constexpr int kTrailing = 20;
const QColor kTick(0x4C, 0xAF, 0x50);

QString fullName(const Camper& camper) { return camper.sName + u' ' + camper.sSurname; }

}  // namespace explorer_share_candidates_detail

namespace share_d = explorer_share_candidates_detail;

// The fields are lowered here but the needle is not, so "jan" finds "Jana" while "Jan" would find
// nothing. Each field is tested apart: a text running from the name into the surname does not
// match.
bool explorer_share_candidates::matches(const Camper& camper, const QString& needle) {
  if (needle.isEmpty()) return true;
  return camper.sName.toLower().contains(needle) || camper.sSurname.toLower().contains(needle) ||
         camper.sNickname.toLower().contains(needle);
}

ExplorerShareCandidateModel::ExplorerShareCandidateModel(QList<std::shared_ptr<Camper>> campers,
                                                         QObject* parent)
    : QAbstractListModel(parent) {
  for (auto& camper : campers) {
    // Null entries are dropped here, which lets data(), flags() and the filter dereference a row's
    // camper without a test.
    if (camper) _campers << std::move(camper);
  }
}

int ExplorerShareCandidateModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_campers.size());
}

QVariant ExplorerShareCandidateModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _campers.size()) return {};
  const Camper& camper = *_campers[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return share_d::fullName(camper);
    case Qt::AccessibleTextRole:
      return camper.sNickname.isEmpty()
                 ? share_d::fullName(camper)
                 : share_d::fullName(camper) + QStringLiteral(", ") + camper.sNickname;
    case explorer_share_candidates::NicknameRole:
      return camper.sNickname;
    case explorer_share_candidates::SharedRole:
      return _shared.contains(camper.nId);
    case explorer_share_candidates::SavingRole:
      // An empty optional equals no id, so no row reports saving while none is set.
      return _saving == camper.nId;
    case explorer_share_candidates::IdRole:
      return camper.nId;
    default:
      return {};
  }
}

Qt::ItemFlags ExplorerShareCandidateModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= _campers.size()) return Qt::NoItemFlags;
  // Without flags the view can neither select nor activate the row; it still appears, with its
  // tick.
  if (_shared.contains(_campers[index.row()]->nId)) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ExplorerShareCandidateModel::setShared(QSet<qint64> ids) {
  if (ids == _shared) return;
  _shared = std::move(ids);
  if (!_campers.isEmpty()) emit dataChanged(index(0), index(rowCount() - 1));
}

void ExplorerShareCandidateModel::setSaving(std::optional<qint64> id) {
  if (id == _saving) return;
  _saving = id;
  // The whole range is announced because two rows may change: the one losing the circle and the
  // one gaining it.
  if (!_campers.isEmpty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// Lowers the text once, as matches() requires. Typing that changes only the case ends at the
// comparison and filters nothing again.
void ExplorerShareCandidateFilter::setSearch(const QString& text) {
  const QString needle = text.toLower();
  if (needle == _needle) return;
  _needle = needle;
  invalidateRowsFilter();
}

// Works only directly on an ExplorerShareCandidateModel: with another source, or none, the cast
// gives null and every row is rejected.
bool ExplorerShareCandidateFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const auto* model = qobject_cast<const ExplorerShareCandidateModel*>(sourceModel());
  return model && explorer_share_candidates::matches(*model->camperAt(sourceRow), _needle);
}

ExplorerShareCandidateDelegate::ExplorerShareCandidateDelegate(QObject* parent)
    : ThemedRowDelegate(kRowHeight, parent) {}

void ExplorerShareCandidateDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem&,
                                              const QRect& rect, const QModelIndex& index,
                                              const ColorScheme& colors) const {
  painter->setRenderHint(QPainter::Antialiasing);
  paintMaterialIcon(
      *painter, u"person",
      QRectF(rect.left(), rect.center().y() - share_d::kIcon / 2.0, share_d::kIcon, share_d::kIcon),
      colors.onSurfaceVariant);
  const QRectF trailing(rect.right() - share_d::kTrailing,
                        rect.center().y() - share_d::kTrailing / 2.0, share_d::kTrailing,
                        share_d::kTrailing);
  // The tick goes first, so a row that is both shared and still marked as saving shows the tick.
  if (index.data(explorer_share_candidates::SharedRole).toBool()) {
    paintMaterialIcon(*painter, u"check_circle", trailing, share_d::kTick);
  } else if (index.data(explorer_share_candidates::SavingRole).toBool()) {
    painter->setPen(QPen(colors.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated phase
    // turns the three-quarter circle clockwise as it grows. The 2 px inset keeps the 2.5 px pen
    // within the square.
    painter->drawArc(trailing.adjusted(2, 2, -2, -2), -_phase * 16, 270 * 16);
  }
  const int left = rect.left() + share_d::kIcon + share_d::kGap;
  const int width = std::max(0, rect.right() - share_d::kTrailing - share_d::kGap - left);
  const QString nickname = index.data(explorer_share_candidates::NicknameRole).toString();
  const QFont title = Theme::font(TextStyle::BodyLarge);
  const QFont small = Theme::font(TextStyle::BodySmall);
  const int titleHeight = QFontMetrics(title).height();
  const int smallHeight = nickname.isEmpty() ? 0 : QFontMetrics(small).height();
  // Centres the one or two lines as a block: in a rect 56 high, lines of 24 and 16 start 8 px
  // down, and a lone 24 px title starts 16 px down.
  const int top = rect.top() + (rect.height() - titleHeight - smallHeight) / 2;
  painter->setFont(title);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(),
                                                   Qt::ElideRight, width));
  if (nickname.isEmpty()) return;
  painter->setFont(small);
  painter->setPen(colors.onSurfaceVariant);
  painter->drawText(QRect(left, top + titleHeight, width, smallHeight),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(nickname, Qt::ElideRight, width));
}
