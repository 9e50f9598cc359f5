#pragma once

#include <QByteArray>
#include <QString>

namespace corvatrix {

class EventListModel;

// The page the toolbar's HTML export writes into the user's data folder.
inline const QString kHtmlReportFile = QStringLiteral("tempop.html");

// The fixed style block and the start of the table (txtHtmlStyle).
QString htmlReportStyle();

// HtmlLogReport: every row of an event list as a page of banded table rows.
// logKey is the selected log tab's key, blanks included; exportedAt the time
// of the export as text; makerServer the address the footer links to. Texts
// taken from the rows are escaped: an event message comes from a remote host
// and must not add markup or script to the page.
QByteArray htmlLogReport(const EventListModel& list, const QString& logKey, const QString& exportedAt,
                         const QString& makerServer);

// ExportToHtml: writes the page into path, replacing an earlier one only
// once the new one is complete; false with the reason in *error.
bool ExportToHtml(const EventListModel& list, const QString& path, const QString& logKey,
                  const QString& exportedAt, const QString& makerServer, QString* error);

}  // namespace corvatrix
