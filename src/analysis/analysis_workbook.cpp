#include "analysis_workbook.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>

namespace corvatrix {

namespace {

// Rows and columns as libxlsxwriter counts them: from 0.
constexpr lxw_row_t kHeaderRow = 11;  // row 12
constexpr lxw_col_t kTypeColumn = 4;  // E
// Rows 1 to 11 hold the picture.
constexpr double kPictureHeight = 11 * 20.0;

// Column widths in characters of the default font: the longest text and a little room.
class Widths {
public:
    void note(lxw_col_t column, const QString& text)
    {
        double& width = widths_[column];
        width = std::max(width, double(text.size()) * 1.1 + 2);
    }
    // Wider than pixels, as libxlsxwriter turns a width w of at least 1 into
    // int(w * 7 + 0.5) + 5 pixels.
    void widerThan(lxw_col_t column, double pixels)
    {
        double& width = widths_[column];
        width = std::max(width, std::ceil((pixels - 5) / 7) + 1);
    }
    void apply(lxw_worksheet* sheet) const
    {
        for (const auto& [column, width] : widths_)
            worksheet_set_column(sheet, column, column, std::min(width, 255.0), nullptr);
    }

private:
    std::map<lxw_col_t, double> widths_;
};

// "XXXXXX" is where QTemporaryFile puts its six letters and digits.
const QString kFilePattern = QStringLiteral("Corvatrix Analysis XXXXXX.xlsx");
constexpr qint64 kKeptSeconds = 24 * 60 * 60;

}  // namespace

QString newAnalysisWorkbookFile(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return {};
    QTemporaryFile reserved(QDir(folder).filePath(kFilePattern));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return {};
    return reserved.fileName();
}

void removeOldAnalysisWorkbooks(const QString& folder, const QDateTime& now)
{
    static const QRegularExpression ours(QStringLiteral("^Corvatrix Analysis [A-Za-z0-9]{6}\\.xlsx$"));
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("Corvatrix Analysis *.xlsx")}, QDir::Files);
    for (const QFileInfo& file : files) {
        if (ours.match(file.fileName()).hasMatch() && file.lastModified().secsTo(now) >= kKeptSeconds)
            QFile::remove(file.filePath());
    }
}

bool writeAnalysisWorkbook(const QString& path, const QList<AnalysisSheet>& sheets, QString* error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(file.constData());
    if (!workbook) {
        *error = QStringLiteral("Cannot create the workbook %1").arg(path);
        return false;
    }
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    QString failure;
    for (const AnalysisSheet& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(workbook, name.constData());
        if (!ws) {
            failure = QStringLiteral("Cannot add the sheet \"%1\"").arg(sheet.name);
            break;
        }
        Widths widths;
        auto write = [&](lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format) {
            const QByteArray utf8 = text.toUtf8();
            worksheet_write_string(ws, row, column, utf8.constData(), format);
            widths.note(column, text);
        };
        if (!sheet.chartPicture.isEmpty()) {
            lxw_image_options options{};
            // A tall picture is scaled down to the rows above the tables.
            const QByteArray& bmp = sheet.chartPicture;
            const bool header = bmp.size() >= 26;
            const int width = header ? std::abs(qFromLittleEndian<qint32>(bmp.constData() + 18)) : 0;
            const int height = header ? std::abs(qFromLittleEndian<qint32>(bmp.constData() + 22)) : 0;
            const double scale = height > kPictureHeight ? kPictureHeight / height : 1.0;
            options.x_scale = options.y_scale = scale;
            // The picture is anchored by the cells its corners lie in; a
            // reader that measures columns with fonts of its own (LibreOffice
            // without Calibri's metrics) would stretch one that spans several.
            // Inside the first column it keeps its size and aspect everywhere.
            widths.widerThan(0, width * scale);
            const lxw_error inserted = worksheet_insert_image_buffer_opt(
                ws, 0, 0, reinterpret_cast<const unsigned char*>(bmp.constData()), size_t(bmp.size()), &options);
            if (inserted != LXW_NO_ERROR) {
                failure = QStringLiteral("Cannot place the chart picture: %1").arg(QString::fromUtf8(lxw_strerror(inserted)));
                break;
            }
        }
        for (qsizetype i = 0; i < sheet.headers.size(); ++i)
            write(kHeaderRow, lxw_col_t(i), sheet.headers.at(i), bold);
        for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
            const QStringList& row = sheet.rows.at(r);
            for (qsizetype c = 0; c < row.size(); ++c)
                write(kHeaderRow + 1 + lxw_row_t(r), lxw_col_t(c), row.at(c), nullptr);
        }
        write(kHeaderRow, kTypeColumn, QStringLiteral("Event Type"), bold);
        write(kHeaderRow, kTypeColumn + 1, QStringLiteral("Occurances"), bold);
        for (qsizetype i = 0; i < sheet.typeNames.size(); ++i) {
            write(kHeaderRow + 1 + lxw_row_t(i), kTypeColumn, sheet.typeNames.at(i), nullptr);
            write(kHeaderRow + 1 + lxw_row_t(i), kTypeColumn + 1, sheet.typeCounts.value(i), nullptr);
        }
        widths.apply(ws);
    }
    const lxw_error closed = workbook_close(workbook);
    if (failure.isEmpty() && closed != LXW_NO_ERROR)
        failure = QStringLiteral("Cannot write the workbook %1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed)));
    if (!failure.isEmpty()) {
        QFile::remove(path);
        *error = failure;
        return false;
    }
    return true;
}

}  // namespace corvatrix
