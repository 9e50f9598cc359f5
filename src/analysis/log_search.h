#pragma once

#include "event_list_model.h"
#include "event_record.h"
#include "services.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>

namespace corvatrix {

// What one text search reads, taken from the window when it starts.
struct SearchRequest {
    QString logFolder;             // the live setting txtLogPath
    QString text;                  // TxtSearch, used unchanged
    std::array<bool, 3> logs{};    // by LogKind: Check1, Check2, Check3
    bool highlight = false;        // "Highlight Alert Patterns" checked
    QStringList alertList;         // AlertList's entries, in list order
};

// What a search found, for the window to show.
struct SearchResult {
    std::array<EventRows, 3> rows;  // by LogKind, in the order found
    std::array<bool, 3> alert{};    // a row of that log was painted red
    // Files of the data folder that could not be read, as "path: reason".
    QStringList unreadable;
    // The stop flag ended the search part-way: the rows are not all there are.
    bool stopped = false;
};

// Whether a data-folder file name belongs to a log's section of the search:
// it contains the log's suffix ("_system.log" ...) and does not begin with
// it, both without regard to case.
bool belongsToSearchSection(QStringView fileName, LogKind kind);

// Whether a stored line matches a search text: with every "|" of the line
// turned into a blank, it contains the text without regard to case. An
// empty text matches every line; a text with "|" matches none.
bool searchLineMatches(QByteArrayView line, const QString& text);

// The text search over every host's stored logs: the sections System,
// Application and Security in that order, each when its log is asked for.
// Reports as it goes: panel 1 the section's text (the System section also
// empties panel 3), the progress bar's maximum (the running file count,
// shown) and position (the files read so far); the System section ends at
// position 0 and maximum 1000. It does not touch the lists, the tab
// pictures or the closing texts: the window does that with the result.
// Once the stop flag is set it ends between two blocks of a file.
SearchResult runSearch(const SearchRequest& request, StatusPanels& panels, ProgressSink& progress,
                       const std::atomic<bool>* stop = nullptr);

}  // namespace corvatrix
