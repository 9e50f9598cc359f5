#pragma once

#include "event_record.h"
#include "services.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <vector>

namespace corvatrix {

// AnalysisRow: one event code of a log over all hosts.
struct AnalysisRow {
    QString code;            // field 4 as written in the first record met with it
    int icon = 0;            // TypeIcon carried when that record was met (0: none)
    qint64 instances = 0;    // records of the log with the code (codes compared without regard to case)
    QString source;          // field 3 of that first record
};

// What one run of the overall analysis counted for one log.
struct AnalysisCounts {
    std::vector<AnalysisRow> rows;     // in the order the codes were first met
    // The chart's columns: errors, information, warnings (System and
    // Application); audit failures, audit successes (Security; the third
    // stays 0).
    std::array<qint64, 3> columns{};
    // The stop flag ended the run part-way: the counts are not the store's.
    bool stopped = false;
};

// The data-folder files of a log the analysis reads: the names ending in
// "system.log", "application.log" or "security.log" without regard to case,
// ordinary files only, in the order of the listing.
QStringList analysisListing(const QString& logFolder, LogKind kind);

// Counts every stored line of the log's files by event code and by type.
// Reports as it goes: the progress value 0, then the maximum (the files
// listed), and for each file the value and panel 3 "i/N records processed";
// at the end the value 0 and panel 3 "". Files of length 0 are passed over,
// a file that cannot be read adds what was read before the failure. Memory
// grows with the distinct codes, not with the store. Once the stop flag is
// set it ends between two blocks of a file, without reporting further.
AnalysisCounts OverAllAnalysis(const QString& logFolder, LogKind kind, StatusPanels& panels,
                               ProgressSink& progress, const std::atomic<bool>* stop = nullptr);

}  // namespace corvatrix
