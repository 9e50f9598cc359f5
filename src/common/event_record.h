#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <array>
#include <optional>

namespace corvatrix {

// One of the three event logs of a host.
enum class LogKind { System, Application, Security };

inline constexpr std::array<LogKind, 3> kLogKinds{LogKind::System, LogKind::Application,
                                                  LogKind::Security};

// "system", "application", "security": the end of the host's file name.
QString logKindSuffix(LogKind kind);
// "System", "Application", "Security": the record's LogFile value.
QString logKindLogFile(LogKind kind);
// The kind whose LogFile value equals the text exactly, if any.
std::optional<LogKind> logKindFromLogFile(QByteArrayView utf8);

// Date and time of a DMTF date-time text ("yyyymmddHHMMSS.mmmmmmsUUU"): the
// clock values as the host wrote them, no time-zone conversion. Empty when the
// characters are not a valid date or time of day.
std::optional<QDate> WMIDateToDate(QStringView dmtf);
std::optional<QTime> WMIDateToTime(QStringView dmtf);
std::optional<QDate> WMIDateToDate(QByteArrayView dmtf);
std::optional<QTime> WMIDateToTime(QByteArrayView dmtf);

// The user's short-date format with a four-digit year, and time format with
// seconds and without a time zone; in the C locale, "yyyy-MM-dd" and
// "HH:mm:ss". Readers of the store parse with the same.
QString recordDateFormat(const QLocale& locale = QLocale());
QString recordTimeFormat(const QLocale& locale = QLocale());

// The properties of one record that go into its line, as the host reported
// them (a null property is empty text).
struct EventRecord {
    QString type;
    QString timeGenerated;  // DMTF text
    QString source;
    QString eventCode;
    QString user;
    QString computer;
    QString message;
};

// Writes EventRecord lines: Type|Date|Time|Source|Event|User|Computer|Message
// ended by CR LF, UTF-8. User "N/A" when empty; each CR LF inside the message
// becomes "~"; lone CR, lone LF and "|" are kept as they are.
class EventRecordWriter {
public:
    explicit EventRecordWriter(const QLocale& locale = QLocale());

    // Fields as UTF-8. False (nothing appended) when TimeGenerated is not a
    // date-time.
    bool append(QByteArray& out, QByteArrayView type, QByteArrayView timeGenerated,
                QByteArrayView source, QByteArrayView eventCode, QByteArrayView user,
                QByteArrayView computer, QByteArrayView message);
    bool append(QByteArray& out, const EventRecord& record);

    // The line without its CR LF; empty when TimeGenerated is not a date-time.
    QString line(const EventRecord& record);

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
    // Neighbouring records mostly share their date.
    QDate lastDate_;
    QByteArray lastDateText_;
};

}  // namespace corvatrix
