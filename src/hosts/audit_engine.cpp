#include "audit_engine.h"

#include "event_record.h"
#include "program_info.h"
#include "store_paths.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <memory>

namespace corvatrix {

namespace {

constexpr qsizetype kWriteBlock = 1 << 20;
const QString kNamespace = QStringLiteral("root\\cimv2");

// Reads 1-4 digits; two-digit years follow the usual 1930-2029 window.
std::optional<int> number(const QString& text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString fileError(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

// The file of one chosen log while records are written into it.
struct DataFile {
    QString path;
    std::unique_ptr<QSaveFile> replacement;  // overwrite, move: written beside, then renamed
    std::unique_ptr<QFile> appended;         // append
    QByteArray pending;

    QFileDevice* device() const
    {
        return replacement ? static_cast<QFileDevice*>(replacement.get()) : appended.get();
    }
    bool flush(QString* error)
    {
        if (pending.isEmpty())
            return true;
        QFileDevice* file = device();
        if (file->write(pending) != pending.size()) {
            *error = fileError(QStringLiteral("Cannot write"), path, file->errorString());
            return false;
        }
        pending.clear();
        return true;
    }
};

}  // namespace

QString auditStatText(AuditStat stat)
{
    return stat == AuditStat::Ok ? QStringLiteral("ok") : QStringLiteral("error");
}

std::optional<AuditMode> parseAuditMode(const QString& mode)
{
    if (mode == u"full")
        return AuditMode{true, {}};
    const QStringList parts = mode.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    const auto month = number(parts[0], 2);
    const auto day = number(parts[1], 2);
    auto year = number(parts[2], 4);
    if (!month || !day || !year || parts[2].size() == 3)
        return std::nullopt;
    if (parts[2].size() <= 2)
        *year += *year < 30 ? 2000 : 1900;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return AuditMode{false, date};
}

QString auditQuery(const AuditMode& mode, bool oneDay)
{
    if (mode.full)
        return QStringLiteral("SELECT * FROM Win32_NTLogEvent");
    SWbemDateTime start;
    SWbemDateTime end;
    start.SetVarDate(QDateTime(mode.date, QTime(0, 0)), true);
    end.SetVarDate(QDateTime(mode.date.addDays(1), QTime(0, 0)), true);
    QString query = QStringLiteral("Select * from Win32_NTLogEvent Where TimeWritten >= '")
        + start.Value() + u'\'';
    if (oneDay)
        query += QStringLiteral(" and TimeWritten < '") + end.Value() + u'\'';
    return query;
}

QStringList auditProperties()
{
    return {QStringLiteral("LogFile"),    QStringLiteral("Type"),
            QStringLiteral("TimeGenerated"), QStringLiteral("SourceName"),
            QStringLiteral("EventCode"),  QStringLiteral("ComputerName"),
            QStringLiteral("Message"),    QStringLiteral("User")};
}

AuditEngine::AuditEngine(WmiLocator& locator, StatusPanels& panels, ProgressSink& progress,
                         AuditView* view)
    : locator_(locator), panels_(panels), progress_(progress), view_(view),
      now_([] { return QDateTime::currentDateTime(); })
{
}

AuditStat AuditEngine::AuditHost(const AuditSettings& settings, const QString& host,
                                 const QString& mode, bool doSystem, bool doApplication,
                                 bool doSecurity, bool oneDay)
{
    const std::array<bool, 3> chosen{doSystem, doApplication, doSecurity};
    std::unique_ptr<QFile> activity;
    std::array<DataFile, 3> files;
    bool filesOpen = false;

    auto activityLine = [&](const QString& ending) {
        if (!activity)
            return;
        const QDateTime now = now_();
        const QString line = locale_.toString(now.date(), recordDateFormat(locale_)) + u' '
            + locale_.toString(now.time(), recordTimeFormat(locale_)) + u' ' + host + ending;
        activity->write(encodeLine(line));
        activity->close();
        activity.reset();
    };
    auto finish = [&] {
        panels_.setPanelText(3, QString());
        progress_.setProgressVisible(false);
        if (view_)
            view_->setBusyPointer(false);
    };
    auto fail = [&](const QString& description) {
        if (filesOpen) {
            QString ignored;
            for (DataFile& file : files) {
                if (file.appended) {
                    file.flush(&ignored);  // lines written so far stay
                    file.appended->close();
                }
                if (file.replacement)
                    file.replacement->cancelWriting();  // the stored file stays as it was
            }
        }
        panels_.setPanelText(1, description + QStringLiteral(" - Audit error"));
        stat_ = AuditStat::Error;
        error_ = description;
        activityLine(QStringLiteral(" Audit Error --") + description);
        finish();
        return stat_;
    };

    error_.clear();

    // 1. The store's folders.
    if (settings.logFolder.isEmpty())
        return fail(QStringLiteral("No log folder is set"));
    if (settings.archiveFolder.isEmpty())
        return fail(QStringLiteral("No archive folder is set"));
    QString error;
    if (ensureStoreFolder(settings.logFolder, kLogsFolderName, &error).isEmpty()
        || ensureStoreFolder(settings.logFolder, kDataFolderName, &error).isEmpty()
        || ensureStoreFolder(settings.archiveFolder, kArchiveFolderName, &error).isEmpty())
        return fail(error);

    // 2. Today's activity log, opened for appending.
    const QString activityPath = activityLogPath(settings.logFolder, now_().date());
    activity = std::make_unique<QFile>(activityPath);
    if (!activity->open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString reason = activity->errorString();
        activity.reset();
        return fail(fileError(QStringLiteral("Cannot open"), activityPath, reason));
    }

    // 3. The host's three files exist afterwards, whatever logs are chosen.
    const QString hostError = hostFileNameError(host);
    if (!hostError.isEmpty())
        return fail(hostError);
    for (const LogKind kind : kLogKinds) {
        const QString path = hostLogFilePath(settings.logFolder, host, kind);
        files[size_t(kind)].path = path;
        if (!QFileInfo::exists(path)) {
            QFile empty(path);
            if (!empty.open(QIODevice::WriteOnly))
                return fail(fileError(QStringLiteral("Cannot create"), path, empty.errorString()));
        }
    }

    // 4.-5.
    if (view_) {
        view_->clearSystemList();
        view_->setBusyPointer(true);
    }
    panels_.setPanelText(1, QStringLiteral("Attempting connection to host: ") + host);

    // 6. Connect.
    std::optional<WmiCredentials> credentials;
    if (settings.useAlternateCredentials)
        credentials = WmiCredentials{settings.user, settings.password};
    auto services = locator_.ConnectServer(host, kNamespace, credentials, &error);
    if (!services)
        return fail(error);

    // 7.-8. The query.
    panels_.setPanelText(1, QStringLiteral("Processing Host: ") + host);
    const auto auditMode = parseAuditMode(mode);
    if (!auditMode)
        return fail(QStringLiteral("The audit mode \"%1\" is neither \"full\" nor a date written month/day/year")
                        .arg(mode));
    auto result = services->ExecQuery(auditQuery(*auditMode, oneDay), auditProperties(), &error);
    if (!result)
        return fail(error);

    // 9. Counting pass: the whole result is read before any data file is opened.
    int count = 0;
    const bool read = result->forEach([&](const WmiObject&) {
        ++count;
        panels_.setPanelText(3, QStringLiteral(" Reading log file : ") + QString::number(count));
        return true;
    });
    if (!read)
        return fail(result->errorString());

    // 10. Nothing to write: every stored file stays as it was.
    if (count == 0) {
        stat_ = AuditStat::Ok;
        panels_.setPanelText(1, QStringLiteral("Zero records"));
        activityLine(QStringLiteral(" Audit ok - Zero Records Returned From The Client"));
        finish();
        return stat_;
    }

    // 11. Archive and open the chosen logs' files.
    progress_.setProgressMaximum(count);
    progress_.setProgressVisible(true);
    if (settings.option == AuditOption::Move) {
        const QString folder = logArchiveFolderPath(settings.archiveFolder, host, now_());
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        for (const LogKind kind : kLogKinds) {
            const QString& source = files[size_t(kind)].path;
            if (!chosen[size_t(kind)] || !QFileInfo::exists(source))
                continue;
            const QString target = joinPath(folder, hostLogFileName(host, kind));
            if (QFileInfo::exists(target) && !QFile::remove(target))
                return fail(fileError(QStringLiteral("Cannot replace"), target,
                                      QStringLiteral("the file cannot be removed")));
            QFile copy(source);
            if (!copy.copy(target))
                return fail(fileError(QStringLiteral("Cannot copy"), source, copy.errorString()));
        }
    }
    filesOpen = true;
    for (const LogKind kind : kLogKinds) {
        if (!chosen[size_t(kind)])
            continue;
        DataFile& file = files[size_t(kind)];
        bool opened = false;
        if (settings.option == AuditOption::Append) {
            file.appended = std::make_unique<QFile>(file.path);
            opened = file.appended->open(QIODevice::WriteOnly | QIODevice::Append);
        } else {
            file.replacement = std::make_unique<QSaveFile>(file.path);
            opened = file.replacement->open(QIODevice::WriteOnly);
        }
        if (!opened)
            return fail(fileError(QStringLiteral("Cannot open"), file.path, file.device()->errorString()));
    }

    // 12. Writing pass.
    const int logFileId = result->propertyId(u"LogFile");
    const int typeId = result->propertyId(u"Type");
    const int timeId = result->propertyId(u"TimeGenerated");
    const int sourceId = result->propertyId(u"SourceName");
    const int codeId = result->propertyId(u"EventCode");
    const int computerId = result->propertyId(u"ComputerName");
    const int messageId = result->propertyId(u"Message");
    const int userId = result->propertyId(u"User");
    EventRecordWriter writer(locale_);
    const QString countText = QString::number(count);
    int index = 0;
    QString writeError;
    const bool written = result->forEach([&](const WmiObject& record) {
        progress_.setProgressValue(index);
        panels_.setPanelText(3, QStringLiteral(" processing record : ") + QString::number(index + 1)
                                    + u'/' + countText);
        ++index;
        const auto kind = logKindFromLogFile(record.utf8(logFileId));
        if (!kind || !chosen[size_t(*kind)])
            return true;  // other logs are counted, never written
        DataFile& file = files[size_t(*kind)];
        if (!writer.append(file.pending, record.utf8(typeId), record.utf8(timeId),
                           record.utf8(sourceId), record.utf8(codeId), record.utf8(userId),
                           record.utf8(computerId), record.utf8(messageId))) {
            writeError = QStringLiteral("Record %1 has no readable TimeGenerated: \"%2\"")
                             .arg(index)
                             .arg(QString::fromUtf8(record.utf8(timeId)));
            return false;
        }
        if (file.pending.size() >= kWriteBlock && !file.flush(&writeError))
            return false;
        return true;
    });
    if (!writeError.isEmpty())
        return fail(writeError);
    if (!written || index != count)
        return fail(result->errorString().isEmpty()
                        ? QStringLiteral("The result changed between its two readings")
                        : result->errorString());

    // 13. Close: appended files are complete; replacements take the old files' place.
    for (DataFile& file : files) {
        if (!file.device())
            continue;
        if (!file.flush(&error))
            return fail(error);
        if (file.appended) {
            file.appended->close();
            if (file.appended->error() != QFileDevice::NoError)
                return fail(fileError(QStringLiteral("Cannot write"), file.path,
                                      file.appended->errorString()));
            file.appended.reset();
        }
    }
    for (DataFile& file : files) {
        if (file.replacement && !file.replacement->commit())
            return fail(fileError(QStringLiteral("Cannot write"), file.path,
                                  file.replacement->errorString()));
        file.replacement.reset();
    }
    filesOpen = false;
    panels_.setPanelText(1, QString());
    panels_.setPanelText(3, QString());
    progress_.setProgressValue(0);
    if (view_)
        view_->setBusyPointer(false);

    // 14.-15.
    stat_ = AuditStat::Ok;
    activityLine(QStringLiteral(" Audit ok"));
    finish();
    return stat_;
}

}  // namespace corvatrix
