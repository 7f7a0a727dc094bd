#pragma once
// The two event choosers of the attachment views, over the locally stored events: a dialog that
// picks the one event a new upload goes to, and a sheet that picks several events to link an
// attachment to. Both sort a copy newest first (undated last) and filter as the user types.

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

#include "models/diary/event.h"

class QWidget;

// The chosen event's id; none when cancelled or dismissed.
QCoro::Task<std::optional<qint64>> showAttachmentEventPickerDialog(QWidget* context,
                                                                   QList<Event> events);
// The chosen ids in the order of choosing; none when dismissed.
QCoro::Task<std::optional<QList<qint64>>> showAttachmentLinkEventSheet(QWidget* context,
                                                                       QList<Event> events);
