/*
 * Builds a static HTML page from every row of an event list and writes it to disk. htmlLogReport
 * assembles the page line by line, each line ending in CRLF. htmlReportStyle supplies the style
 * block and also opens the log table with its header row; htmlLogReport closes that table after
 * the last row, so the two must change together. ExportToHtml writes the page through a QSaveFile,
 * so an existing page is only replaced once the new one is complete.
 */
#include "html_export.h"

#include "event_list_model.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>

namespace corvatrix {

namespace {

// Pairs of CSS selector and declarations, written out in this order by htmlReportStyle; the class
// names log, hdr, light and dark are the ones the table and its rows use.
const char* const kRules[][2] = {
    {"body", "margin: 10px; background-color: #fff; font-family: Verdana, Arial, Helvetica, sans-serif; width: 100%"},
    {"table", "width: 100%; border-collapse: collapse"},
    {".log tr.hdr", "font-size: 10px; font-weight: bold; white-space: nowrap"},
    {".log tr.light", "vertical-align: text-top; font-size: 10px; background-color: #fcfcfc; color: #000"},
    {".log tr.dark", "vertical-align: text-top; font-size: 10px; background-color: #f0f0f0; color: #000"},
    {".log td", "padding: 12px; padding-right: 10px; border-bottom: #ccc 1px solid"},
    {".log td.hdrTitle", "padding-top: 20px; padding-left: 10px; font-size: 12px; font-weight: bold; white-space: nowrap"},
    {".log td.nowrap", "white-space: nowrap"},
    {".log td.msg", "padding-top: 8px; padding-bottom: 16px; white-space: normal"},
    {"td.hdrDT", "padding-left: 10px; font-size: 10px"},
    {"td.hdrcol1", "padding-left: 10px; font-size: 10px; color: #0066CC"},
    {"td.hdrcol2", "width: 99%; font-size: 10px"},
    {"p", "font-size: 10px"},
    {".footer", "color: #666; font-size: 9px"},
};

// Text from a row, as page text.
QString escaped(const QString& text)
{
    // toHtmlEscaped leaves single quotes alone, but the rows put their class in single-quoted
    // attributes, so a quote becomes an entity as well.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

void line(QByteArray& page, const QString& text)
{
    page += text.toUtf8();
    page += "\r\n";
}

}  // namespace

QString htmlReportStyle()
{
    QString style = QStringLiteral("<style>\r\n");
    for (const auto& rule : kRules)
        style += QStringLiteral("    %1 { %2 }\r\n").arg(QLatin1String(rule[0]), QLatin1String(rule[1]));
    style += QStringLiteral("        \r\n</style>\r\n");
    style += QStringLiteral(
        "<tr><td colspan=\"2\"><hr /></td></tr><tr><td colspan=\"2\"><div style=\"clear: both;\" />"
        "<table class=\"log\"><tr class=\"hdr\"><td>Type</td><td>Host</td><td>Log</td><td>Time</td>"
        "<td>Source</td><td>Event</td><td>User</td></tr>\r\n");
    return style;
}

QByteArray htmlLogReport(const EventListModel& list, const QString& logKey, const QString& exportedAt,
                         const QString& makerServer)
{
    QByteArray page;
    line(page, QStringLiteral("<HTML><TITLE>Corvatrix</TITLE>"));
    // Messages come in every language: the page says how it is written.
    line(page, QStringLiteral("<meta charset=\"utf-8\">"));
    line(page, QStringLiteral("<h3>Corvatrix - Exported at ") + escaped(exportedAt) + QStringLiteral("</h3><br>"));
    line(page, htmlReportStyle());
    const QString log = escaped(logKey);
    const qsizetype rows = list.rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        const int r = int(row);
        // Even rows, counting from 0, get the light band and odd rows the dark one, so the first
        // event is light.
        const QString band = row % 2 == 0 ? QStringLiteral("class='light' ") : QStringLiteral("class='dark' ");
        // Cells follow the header's order: type from column 0, host 6, the log key, date 1 and
        // time 2 joined by a blank, source 3, event 4, user 5.
        auto cell = [&](int column) { return escaped(list.cell(r, column)); };
        line(page, QStringLiteral("<tr ") + band + QStringLiteral(" ><td>") + cell(0) + QStringLiteral("</td><td>")
                       + cell(6) + QStringLiteral("</td><td>") + log + QStringLiteral("</td><td>") + cell(1) + u' '
                       + cell(2) + QStringLiteral("</td><td>") + cell(3) + QStringLiteral("</td><td>") + cell(4)
                       + QStringLiteral("</td><td>") + cell(5) + QStringLiteral("</td></tr>"));
        // The message gets a full-width row of its own under its event, with its "~" marks shown
        // as blanks.
        line(page, QStringLiteral("<tr ") + band + QStringLiteral(" > <td colspan=8>")
                       + escaped(list.cell(r, 7).replace(u'~', u' ')) + QStringLiteral("</td></tr>"));
        line(page, QStringLiteral("<tr><td colspan=8>&nbsp;</td></tr>"));
    }
    line(page, QStringLiteral("<tr><td colspan=8>&nbsp;</td></tr></table>"));
    line(page, QStringLiteral("<a href=") + makerServer + QStringLiteral("><font face=verdana size=1>")
                   + QUrl(makerServer).host() + QStringLiteral("</font></a><p><p></HTML>"));
    return page;
}

bool ExportToHtml(const EventListModel& list, const QString& path, const QString& logKey,
                  const QString& exportedAt, const QString& makerServer, QString* error)
{
    QSaveFile file(path);
    // The checks short-circuit: write is only tried once open succeeded, and commit only once
    // write did; any failure discards the partial file and leaves an earlier page as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(htmlLogReport(list, logKey, exportedAt, makerServer)) < 0
        || !file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace corvatrix
