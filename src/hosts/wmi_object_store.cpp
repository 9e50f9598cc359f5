/*
 * Stores the instances of one result in compact form. Each value is appended as UTF-8 to one byte
 * block, and an Entry records its offset, its byte length (-1 for null) and its property-name id;
 * an Object records the index of its first Entry and its class id. The parser fills the store in
 * order: beginObject, then addValue or addNull for each property, then endObject, while
 * idForIncoming decides which names get an id at all. WmiObject holds only a store pointer and an
 * index, and resolves every read through findEntry or entryRange. Name and class ids survive
 * clearObjects, so ids that callers hold stay valid from one page to the next.
 */
#include "wmi_object_store.h"

#include <QStringEncoder>

namespace corvatrix {

QString WmiObject::className() const
{
    const qint32 id = store_->objects_[static_cast<size_t>(index_)].classId;
    return id < 0 ? QString() : store_->classNames_.at(id);
}

std::optional<QString> WmiObject::value(QStringView name) const
{
    // The lookup ignores case. A name that was never stored reads as null, the same as an absent
    // property.
    const int id = store_->nameId(name);
    if (id < 0)
        return std::nullopt;
    // findEntry returns the first entry with this id, so for an array property this gives only its
    // first element.
    const auto* entry = store_->findEntry(index_, id);
    if (!entry || entry->length < 0)
        return std::nullopt;
    return QString::fromUtf8(store_->text_.constData() + entry->offset, entry->length);
}

QStringList WmiObject::values(QStringView name) const
{
    QStringList out;
    const int id = store_->nameId(name);
    if (id < 0)
        return out;
    const auto [from, to] = store_->entryRange(index_);
    for (size_t i = from; i < to; ++i) {
        const auto& entry = store_->entries_[i];
        if (entry.nameId == id && entry.length >= 0)
            out.append(QString::fromUtf8(store_->text_.constData() + entry.offset, entry.length));
    }
    return out;
}

bool WmiObject::isNull(int nameId) const
{
    const auto* entry = store_->findEntry(index_, nameId);
    return !entry || entry->length < 0;
}

QByteArrayView WmiObject::utf8(int nameId) const
{
    const auto* entry = store_->findEntry(index_, nameId);
    if (!entry || entry->length < 0)
        return {};
    return QByteArrayView(store_->text_.constData() + entry->offset, entry->length);
}

WmiObjectStore::WmiObjectStore(const QStringList& keep) : keepAll_(keep.isEmpty())
{
    for (const QString& name : keep)
        internName(name);
}

int WmiObjectStore::internName(QStringView name)
{
    // The key is the lower-cased spelling, so "LogFile" and "Logfile" share one id, while names_
    // keeps the first spelling seen.
    const QString key = name.toString().toLower();
    const auto it = nameIds_.constFind(key);
    if (it != nameIds_.constEnd())
        return it.value();
    const int id = static_cast<int>(names_.size());
    names_.append(name.toString());
    nameIds_.insert(key, id);
    return id;
}

int WmiObjectStore::nameId(QStringView name) const
{
    return nameIds_.value(name.toString().toLower(), -1);
}

int WmiObjectStore::idForIncoming(QStringView name)
{
    // The cache compares exact spellings, so each spelling is resolved only once. Past 256
    // spellings, new ones are still resolved but no longer remembered.
    for (const auto& [spelling, id] : incoming_) {
        if (spelling == name)
            return id;
    }
    const int id = keepAll_ ? internName(name) : nameId(name);
    if (incoming_.size() < 256)
        incoming_.emplace_back(name.toString(), id);
    return id;
}

void WmiObjectStore::beginObject(QStringView className)
{
    // A beginObject that comes without a matching endObject drops the half-built object's values.
    discardOpenObject();
    open_ = true;
    openFirstEntry_ = entries_.size();
    const QString name = className.toString();
    auto it = classIds_.constFind(name);
    if (it == classIds_.constEnd()) {
        it = classIds_.insert(name, static_cast<qint32>(classNames_.size()));
        classNames_.append(name);
    }
    openClass_ = it.value();
}

void WmiObjectStore::addValue(int nameId, QStringView text)
{
    if (!open_ || nameId < 0)
        return;
    const qint64 offset = text_.size();
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace gives a worst-case size. The block is grown to that size and then cut back to
    // the bytes the encoder actually wrote.
    text_.resize(offset + encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(text_.data() + offset, text);
    text_.truncate(end - text_.constData());
    entries_.push_back({offset, static_cast<qint32>(text_.size() - offset), nameId});
}

void WmiObjectStore::addNull(int nameId)
{
    if (!open_ || nameId < 0)
        return;
    entries_.push_back({text_.size(), -1, nameId});
}

void WmiObjectStore::endObject()
{
    if (!open_)
        return;
    objects_.push_back({openFirstEntry_, openClass_});
    open_ = false;
}

void WmiObjectStore::clearObjects()
{
    // The buffers keep their room for the next page.
    text_.truncate(0);
    entries_.clear();
    objects_.clear();
    open_ = false;
}

void WmiObjectStore::discardOpenObject()
{
    if (!open_)
        return;
    // An open object with no entries has nothing to cut. Otherwise its first entry's offset marks
    // where its text began.
    if (openFirstEntry_ < entries_.size()) {
        text_.truncate(entries_[openFirstEntry_].offset);
        entries_.resize(openFirstEntry_);
    }
    open_ = false;
}

qsizetype WmiObjectStore::nullCount() const
{
    qsizetype count = 0;
    for (const Entry& entry : entries_)
        count += entry.length < 0 ? 1 : 0;
    return count;
}

std::pair<size_t, size_t> WmiObjectStore::entryRange(qsizetype index) const
{
    const auto i = static_cast<size_t>(index);
    const size_t from = objects_[i].firstEntry;
    const size_t to = i + 1 < objects_.size() ? objects_[i + 1].firstEntry
                                              : (open_ ? openFirstEntry_ : entries_.size());
    return {from, to};
}

const WmiObjectStore::Entry* WmiObjectStore::findEntry(qsizetype index, int nameId) const
{
    if (index < 0 || index >= size() || nameId < 0)
        return nullptr;
    const auto [from, to] = entryRange(index);
    for (size_t i = from; i < to; ++i) {
        if (entries_[i].nameId == nameId)
            return &entries_[i];
    }
    return nullptr;
}

}  // namespace corvatrix
