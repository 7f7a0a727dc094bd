#pragma once
// The names under which attachments are uploaded and edited copies are kept.
//
// The upload name of an edited picture is the original's name with a suffix before its extension
// (the directory part of the name, if it has one, stays as it was: it is only a name on the
// wire). Whenever such a name becomes a local file, it is first reduced to a safe base name
// (safeFileName), so no name from outside ever leaves its folder.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "services/diary/event_attachments.h"

class AuthService;

// `suffix` inserted before the extension of the name's last segment: "a/b.c.jpg" gives
// "a/b.c<suffix>.jpg"; a segment without a dot, with its only dot first (".hidden") or last
// ("name.") gets the suffix at its end.
QString appendAttachmentFileNameSuffix(const QString& name, const QString& suffix);

// The name with "_upraveno" before its extension.
QString buildEditedAttachmentFileName(const QString& name);

// The user name trimmed, every run of characters a file name cannot hold (< > : " / \ | ? * and
// control characters) and every run of white space as one "_", runs of "_" as one, no "_" at either
// end; none when nothing is left. Letters outside ASCII stay.
std::optional<QString> safeAttachmentFileNamePart(const std::optional<QString>& userName);

// The name with "_upravil_<safe user name>" before its extension, or "_upraveno" when the user
// name has no safe form.
QString buildUserEditedAttachmentFileName(const QString& name,
                                          const std::optional<QString>& userName);

// buildEventAttachmentFileName with the stored user name ("user" when none).
QCoro::Task<QString> buildAttachmentUploadFileName(AuthService* auth, QString path,
                                                   AttachmentSource source, QString prefix);

// The extension (with its dot) a downloaded copy of `name` gets: that of its last segment made
// safe, ".jpg" when it has none.
QString editableAttachmentExtension(const QString& name);
