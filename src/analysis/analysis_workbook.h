#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvatrix {

// One sheet of the AnalysisWorkbook: a log's chart picture, its code table
// and its type counts.
struct AnalysisSheet {
    QString name;                 // "Application Events", ...
    QByteArray chartPicture;      // the chart as an image file (BMP)
    QStringList headers;          // the list's column headers
    QList<QStringList> rows;      // each row's texts, in column order
    QStringList typeNames;        // E13 onward
    QStringList typeCounts;       // F13 onward, as the chart holds them
};

// Writes a new workbook of the sheets, in their order, to path: the chart
// picture at the first cell, the headers in bold in row 12 (A, B, C, and
// "Event Type", "Occurances" in E and F), the rows from row 13, the type
// table beside them, every value as text, each column as wide as its
// longest text. False with the reason in *error.
bool writeAnalysisWorkbook(const QString& path, const QList<AnalysisSheet>& sheets, QString* error);

// The workbook's MIME type, to ask the desktop what opens it.
inline constexpr char kAnalysisWorkbookType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Makes a new empty file for a workbook in folder, with a name no earlier
// export used (the spreadsheet application may still have one open).
// Empty when it cannot.
QString newAnalysisWorkbookFile(const QString& folder);

// Removes the workbooks that newAnalysisWorkbookFile made in folder and that
// were last written a day or more before now; other files stay.
void removeOldAnalysisWorkbooks(const QString& folder, const QDateTime& now);

}  // namespace corvatrix
