#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace corvatrix {

class WmiObjectStore;

// One instance of a query result, a view into its store. Property names match
// without regard to case (the class spells it "Logfile", callers "LogFile");
// a value is text or null. An array property holds one value per element.
class WmiObject {
public:
    WmiObject(const WmiObjectStore* store, qsizetype index) : store_(store), index_(index) {}

    qsizetype index() const { return index_; }
    QString className() const;

    // Null when the host sent xsi:nil or left the property out.
    std::optional<QString> value(QStringView name) const;
    // The value, with null as empty text.
    QString text(QStringView name) const { return value(name).value_or(QString()); }
    bool isNull(QStringView name) const { return !value(name).has_value(); }
    // Every element of an array property, in order.
    QStringList values(QStringView name) const;

    // Fast access by the store's id of a property name (WmiObjectStore::nameId).
    bool isNull(int nameId) const;
    QByteArrayView utf8(int nameId) const;  // empty when null

private:
    const WmiObjectStore* store_;
    qsizetype index_;
};

// Compact storage of the instances of a result: values as UTF-8 in one block,
// a small entry per value. Only the properties asked for are kept.
class WmiObjectStore {
public:
    // keep: the property names to store (any case); empty keeps every property.
    explicit WmiObjectStore(const QStringList& keep = {});

    // The id of a property name, or -1 when it is not stored.
    int nameId(QStringView name) const;
    // For the parser: the id to store a property under, or -1 to skip it.
    int idForIncoming(QStringView name);

    void beginObject(QStringView className);
    void addValue(int nameId, QStringView text);
    void addNull(int nameId);
    void endObject();
    void discardOpenObject();
    // Drops every object; property and class names keep their ids.
    void clearObjects();
    bool hasOpenObject() const { return open_; }

    qsizetype size() const { return static_cast<qsizetype>(objects_.size()); }
    WmiObject object(qsizetype index) const { return WmiObject(this, index); }
    qsizetype textBytes() const { return text_.size(); }
    // Values stored over all objects, and how many of them are null.
    qsizetype valueCount() const { return static_cast<qsizetype>(entries_.size()); }
    qsizetype nullCount() const;

private:
    friend class WmiObject;
    struct Entry {
        qint64 offset;
        qint32 length;  // -1: null
        qint32 nameId;
    };
    struct Object {
        size_t firstEntry;
        qint32 classId;
    };
    int internName(QStringView name);
    std::pair<size_t, size_t> entryRange(qsizetype index) const;
    const Entry* findEntry(qsizetype index, int nameId) const;

    bool keepAll_;
    QStringList names_;
    QHash<QString, int> nameIds_;  // by lower-case name
    // Incoming names as spelled, with their id or -1; hosts repeat the same few.
    std::vector<std::pair<QString, int>> incoming_;
    QStringList classNames_;
    QHash<QString, int> classIds_;
    QByteArray text_;
    std::vector<Entry> entries_;
    std::vector<Object> objects_;
    bool open_ = false;
    size_t openFirstEntry_ = 0;
    qint32 openClass_ = -1;
};

}  // namespace corvatrix
