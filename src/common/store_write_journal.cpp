/*
 * Keeps a journal that lets an interrupted append to host logs in the Data folder be undone.
 * recordStoreWrite lists the changes, each a file created or a file appended to with its length
 * before and its inode. It writes that list to a temporary file, syncs it and renames it into
 * place, and clearStoreWrite removes it. undoUnfinishedStoreWrite drops any temporary journal and
 * checks the journal's header, CRLF endings, count and SHA-256 digest. It then removes created
 * files, cuts appended files back to their recorded length and removes the journal. A journal that
 * fails the checks is removed with nothing undone.
 */
#include "store_write_journal.h"

#include "event_record.h"
#include "posix_file.h"
#include "program_info.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix {

namespace {

// The first line of every journal; parseJournal refuses any other.
const QByteArray kHeader = "Corvatrix store write journal 1";
// A journal names at most the three files of one host: anything larger is not one.
constexpr qint64 kMaxJournalBytes = 16 * 1024;

QString journalError(const QString& what, const QString& path)
{
    return storeFileError(what, path, systemReason(errno));
}

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A host's log file of the Data folder, and nothing else: the journal's
// names never lead out of the folder or to the store's own files.
bool isHostLogName(const QString& name)
{
    // A slash could lead out of the folder and a line break would split the journal's line, so
    // names holding them, NUL or more than 400 characters are refused.
    if (name.isEmpty() || name.size() > 400 || name.contains(u'/') || name.contains(QChar(u'\0'))
        || name.contains(u'\r') || name.contains(u'\n'))
        return false;
    for (const LogKind kind : kLogKinds) {
        // Case is ignored in the suffix. The store's lock and journal files do not end in
        // "_<kind>.log", so a journal can never name them.
        if (name.endsWith(u'_' + logKindSuffix(kind) + QStringLiteral(".log"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString temporaryPath(const QString& journal)
{
    return journal + QStringLiteral(".new");
}

bool removeEntry(const QString& path, QString* error)
{
    // A missing entry counts as removed, so removing twice or removing nothing succeeds.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    *error = journalError(QStringLiteral("Cannot remove"), path);
    return false;
}

// The journal's changes; nullopt when it is not whole or names anything
// but host logs.
std::optional<QList<StoreFileChange>> parseJournal(const QByteArray& bytes)
{
    // Every line ends in "\r\n", so a whole journal splits with an empty last element. A journal
    // cut short lacks it and is refused. With zero changes the split gives three elements: the
    // header, the end line and the empty one.
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty())
        return std::nullopt;
    lines.removeLast();
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r'))
            return std::nullopt;
        line.chop(1);
    }
    if (lines.first() != kHeader)
        return std::nullopt;
    const QByteArray end = lines.takeLast();
    // The byte count before the end line, found by removing the end line's text and its "\r\n".
    // With no changes, the header line is 33 bytes and the end line "end 0 <64 hex digits>" is 70
    // bytes plus 2, so the total is 105 and body = 105 - 70 - 2 = 33: the header alone, the same
    // bytes recordStoreWrite hashed.
    const qsizetype body = bytes.size() - end.size() - 2;
    const QList<QByteArray> endFields = end.split(' ');
    // lines.size() - 1 counts the change lines after the header and must equal the count that was
    // written.
    if (endFields.size() != 3 || endFields[0] != "end" || endFields[1] != QByteArray::number(lines.size() - 1)
        || endFields[2] != digest(bytes.left(body)))
        return std::nullopt;
    QList<StoreFileChange> changes;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // "<kind> <length> <inode> <name>": the name last, it may hold blanks.
        const QByteArray& line = lines[i];
        // The first three blanks split off kind, length and inode; everything after the third is
        // the name.
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        const qsizetype c = b < 0 ? -1 : line.indexOf(' ', b + 1);
        if (c < 0)
            return std::nullopt;
        StoreFileChange change;
        const QByteArray kind = line.left(a);
        if (kind == "created")
            change.kind = StoreFileChange::Kind::Created;
        else if (kind == "appended")
            change.kind = StoreFileChange::Kind::Appended;
        else
            return std::nullopt;
        bool lengthOk = false;
        bool inodeOk = false;
        change.lengthBefore = line.mid(a + 1, b - a - 1).toLongLong(&lengthOk);
        change.inode = line.mid(b + 1, c - b - 1).toULongLong(&inodeOk);
        change.name = QString::fromUtf8(line.mid(c + 1));
        // The name is encoded back and compared with the raw bytes, so bytes that are not valid
        // UTF-8 (which the conversion would change) are refused.
        if (!lengthOk || !inodeOk || change.lengthBefore < 0 || !isHostLogName(change.name)
            || change.name.toUtf8() != line.mid(c + 1))
            return std::nullopt;
        changes.append(change);
    }
    return changes;
}

// Reads the journal without following a link; empty when there is none.
bool readJournal(const QString& path, QByteArray* bytes, bool* found, QString* error)
{
    *found = false;
    // O_NONBLOCK keeps the open from waiting when a FIFO stands in the journal's place.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT)
            return true;
        // Found, but with no bytes: parseJournal refuses it and clearStoreWrite removes the link.
        if (errno == ELOOP) {  // a link is no journal of ours: it goes, its target stays
            *found = true;
            return true;
        }
        *error = journalError(QStringLiteral("Cannot read"), path);
        return false;
    }
    *found = true;
    struct stat status {};
    // A journal that is not a plain file or is larger than kMaxJournalBytes leaves bytes empty
    // while found stays true, so it is dropped as not whole.
    if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxJournalBytes) {
        bytes->resize(qsizetype(status.st_size));
        qsizetype done = 0;
        while (done < bytes->size()) {
            const ssize_t got = ::read(fd.get(), bytes->data() + done, size_t(bytes->size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            // A file that shrank while being read stops the loop early. truncate keeps what was
            // read, and the digest check then refuses the short journal.
            if (got <= 0)
                break;
            done += got;
        }
        bytes->truncate(done);
    }
    return true;
}

bool undoChange(const QString& dataFolder, const StoreFileChange& change, QString* error)
{
    const QString path = joinPath(dataFolder, change.name);
    const QByteArray native = QFile::encodeName(path);
    if (change.kind == StoreFileChange::Kind::Created) {
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0) {
            if (errno == ENOENT)
                return true;
            *error = journalError(QStringLiteral("Cannot read"), path);
            return false;
        }
        // Only the plain file the write made; a link or a folder put there is not ours.
        if (!S_ISREG(status.st_mode))
            return true;
        return removeEntry(path, error);
    }
    // Opened for writing because ftruncate needs it.
    const UniqueFd fd(::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        // Gone, or a link in its place: nothing of the write is left to cut.
        if (errno == ENOENT || errno == ELOOP)
            return true;
        *error = journalError(QStringLiteral("Cannot open"), path);
        return false;
    }
    struct stat status {};
    // A file whose inode differs from the recorded one was replaced after the journal was written
    // and is left as it is. A file no longer than lengthBefore has nothing to cut and succeeds
    // unchanged. For example, with lengthBefore 1000 and a size of 1500, the file is cut to 1000
    // and synced.
    bool ok = ::fstat(fd.get(), &status) == 0;
    // Cut only the file the write appended to, and only what it added.
    if (ok && S_ISREG(status.st_mode) && quint64(status.st_ino) == change.inode
        && status.st_size > change.lengthBefore)
        ok = ::ftruncate(fd.get(), change.lengthBefore) == 0 && syncDescriptor(fd.get());
    if (!ok)
        *error = journalError(QStringLiteral("Cannot cut back"), path);
    return ok;
}

}  // namespace

QString storeWriteJournalPath(const QString& dataFolder)
{
    return joinPath(dataFolder, QStringLiteral(".corvatrix-write.journal"));
}

bool recordStoreWrite(const QString& dataFolder, const QList<StoreFileChange>& changes, QString* error)
{
    // Every line ends in CRLF, as parseJournal requires.
    QByteArray bytes = kHeader + "\r\n";
    for (const StoreFileChange& change : changes) {
        if (!isHostLogName(change.name)) {
            *error = QStringLiteral("\"%1\" is no host log of the store").arg(change.name);
            return false;
        }
        bytes += (change.kind == StoreFileChange::Kind::Created ? "created " : "appended ")
            + QByteArray::number(change.lengthBefore) + ' ' + QByteArray::number(change.inode) + ' '
            + change.name.toUtf8() + "\r\n";
    }
    // The digest covers the header and the change lines with their endings, which are the same
    // bytes parseJournal later hashes as bytes.left(body).
    bytes += "end " + QByteArray::number(changes.size()) + ' ' + digest(bytes) + "\r\n";

    // Written beside, synced, then renamed into place: a journal is whole or absent.
    const QString path = storeWriteJournalPath(dataFolder);
    const QString temporary = temporaryPath(path);
    // A temporary file left by an earlier run would make the O_EXCL create fail.
    if (!removeEntry(temporary, error))
        return false;
    bool ok = true;
    {
        const UniqueFd fd(::open(QFile::encodeName(temporary).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            *error = journalError(QStringLiteral("Cannot create"), temporary);
            return false;
        }
        ok = writeAll(fd.get(), bytes.constData(), bytes.size()) && syncDescriptor(fd.get());
        if (!ok)
            *error = journalError(QStringLiteral("Cannot write"), temporary);
    }
    // The rename comes only after the write and sync succeeded, so the journal's name never points
    // to a partial file. It also replaces any journal already there.
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = journalError(QStringLiteral("Cannot write"), path);
        ok = false;
    }
    if (!ok) {
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    syncFolder(dataFolder);
    return true;
}

bool clearStoreWrite(const QString& dataFolder, QString* error)
{
    if (!removeEntry(storeWriteJournalPath(dataFolder), error))
        return false;
    syncFolder(dataFolder);
    return true;
}

bool hasStoreWriteJournal(const QString& dataFolder)
{
    const QString path = storeWriteJournalPath(dataFolder);
    struct stat status {};
    // A temporary journal counts too, so a write cut off before its rename still leads to
    // undoUnfinishedStoreWrite, which removes it.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0
        || ::lstat(QFile::encodeName(temporaryPath(path)).constData(), &status) == 0;
}

bool undoUnfinishedStoreWrite(const QString& dataFolder, QString* error)
{
    const QString path = storeWriteJournalPath(dataFolder);
    // A journal that never got its name was cut short before its write began.
    if (!removeEntry(temporaryPath(path), error))
        return false;
    QByteArray bytes;
    bool found = false;
    if (!readJournal(path, &bytes, &found, error))
        return false;
    if (!found)
        return true;
    // A journal that fails parsing undoes nothing but is still removed below.
    const auto changes = parseJournal(bytes);
    if (!changes)
        qWarning("Dropping %s: it is no whole journal of a store write", qPrintable(path));
    // Changes are undone in the order they were recorded. The first failure returns with the
    // journal still in place, so a later run tries again.
    for (const StoreFileChange& change : changes.value_or(QList<StoreFileChange>{})) {
        if (!undoChange(dataFolder, change, error))
            return false;
    }
    syncFolder(dataFolder);
    // The journal is removed only after every undo has succeeded.
    return clearStoreWrite(dataFolder, error);
}

}  // namespace corvatrix
