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
  catalog.box<Camper>(DS::kCampersBox);
  catalog.box<Event>(DS::kEventsBox);
  catalog.box<SummaryData>(DS::kSummaryBox);
  catalog.box<qorm::Value>(DS::kMetadataBox);
  catalog.box<PendingEvent>(DS::kPendingEventsBox);
  catalog.box<Group>(DS::kGroupsBox);
  catalog.box<PendingCamper>(DS::kPendingCampersBox);
  catalog.box<PendingComment>(DS::kPendingCommentsBox);
  catalog.box<PendingAttachment>(DS::kPendingAttachmentsBox);
}
