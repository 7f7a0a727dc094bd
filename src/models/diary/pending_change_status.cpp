#include "models/diary/pending_change_status.h"

// The rules are templates over the four record kinds; these instantiations keep them compiled
// against each of them.
template bool isPendingChangeSyncable(const PendingEvent&);
template bool isPendingChangeSyncable(const PendingCamper&);
template bool isPendingChangeSyncable(const PendingComment&);
template bool isPendingChangeSyncable(const PendingAttachment&);
template bool isPendingChangeVisible(const PendingEvent&);
template bool isPendingChangeVisible(const PendingCamper&);
template bool isPendingChangeVisible(const PendingComment&);
template bool isPendingChangeVisible(const PendingAttachment&);
