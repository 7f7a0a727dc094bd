// The diary's adapters and boxes: the reference data of the camp, the sync marks (the metadata box)
// and the four queues of changes made offline.

#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/pending_changes.h"
#include "models/diary/summary.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

void registerDiaryBoxes(BoxCatalog& catalog) {
  catalog.adapter<CamperAdapter>();
  catalog.adapter<EventAdapter>();
  catalog.adapter<EventTimestampAdapter>();
  catalog.adapter<EventCommentAdapter>();
  catalog.adapter<EventCommentAudioAdapter>();
  catalog.adapter<EventAttachmentAdapter>();
  catalog.adapter<EventPersonAdapter>();
  catalog.adapter<SummaryDataAdapter>();
  catalog.adapter<PersonSummaryAdapter>();
  catalog.adapter<SummaryAdapter>();
  catalog.adapter<PendingEventAdapter>();
  catalog.adapter<GroupAdapter>();
  catalog.adapter<PendingCamperAdapter>();
  catalog.adapter<PendingCommentAdapter>();
  catalog.adapter<PendingAttachmentAdapter>();

  using DS = DatabaseService;
  // The diary's queues and cached camp data, which every exit counts and clears first.
  const AccountData diary = AccountData::heldBy(QStringLiteral("diary"));
  catalog.box<Camper>(DS::kCampersBox, diary);
  catalog.box<Event>(DS::kEventsBox, diary);
  catalog.box<SummaryData>(DS::kSummaryBox, diary);
  catalog.box<qorm::Value>(DS::kMetadataBox, diary);
  catalog.box<PendingEvent>(DS::kPendingEventsBox, diary);
  catalog.box<Group>(DS::kGroupsBox, diary);
  catalog.box<PendingCamper>(DS::kPendingCampersBox, diary);
  catalog.box<PendingComment>(DS::kPendingCommentsBox, diary);
  catalog.box<PendingAttachment>(DS::kPendingAttachmentsBox, diary);
}
