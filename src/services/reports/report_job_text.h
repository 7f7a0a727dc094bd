#pragma once
// The texts a report job's tile shows.

#include <QString>

struct ReportJob;

// "Jedno sloučené PDF" for "pdf", "ZIP (samostatná PDF)" for anything else.
QString reportFormatLabel(const QString& format);

// A done job: "<total> vysvědčení • <format> • <created>", the creation time in local time as
// "d.M. HH:mm" (empty when missing or unreadable), then " • <from> – <to>" ("d.M.yyyy") when both
// days of the job read.
QString reportJobDoneSummary(const ReportJob& job);
