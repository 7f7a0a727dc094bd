#include "services/sync/pending_change_sync_filter.h"

// The filter is a template over the four record kinds; these instantiations keep it compiled
// against each of them.
template bool isPendingChangeSyncable(const PendingEvent&);
template bool isPendingChangeSyncable(const PendingCamper&);
template bool isPendingChangeSyncable(const PendingComment&);
template bool isPendingChangeSyncable(const PendingAttachment&);
