#pragma once

// The WMI scripting calls the audit relies on: a locator that connects to a
// host's namespace, a query whose result can be enumerated more than once,
// records whose properties are text or null, and the DMTF date-time text.

#include "wmi_object_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvatrix {

// The result of ExecQuery. The first enumeration reads it from the host as
// it arrives; later ones go over what was read.
class WmiObjectSet {
public:
    // Return false to stop the enumeration early.
    using Visitor = std::function<bool(const WmiObject&)>;

    virtual ~WmiObjectSet() = default;
    // Visits every object in order. False when the result could not be read
    // to its end (errorString() says why); objects read before were visited.
    virtual bool forEach(const Visitor& visit) = 0;
    virtual QString errorString() const = 0;
    // The id of a property name for WmiObject's fast access; -1 when not kept.
    virtual int propertyId(QStringView name) const = 0;
};

// How a result may be enumerated: Rewindable keeps what was read for later
// enumerations; ForwardOnly is read once and keeps an object only while it is
// visited, so memory does not grow with the result.
enum class Enumeration { Rewindable, ForwardOnly };

class WmiServices {
public:
    virtual ~WmiServices() = default;
    // Runs a WQL query. properties: the names the caller reads (any case);
    // empty keeps every property. Null with *error set when the host rejects it.
    virtual std::unique_ptr<WmiObjectSet> ExecQuery(const QString& wql, const QStringList& properties,
                                                    QString* error,
                                                    Enumeration enumeration = Enumeration::Rewindable) = 0;
};

struct WmiCredentials {
    QString user;  // "DOMAIN\user" or "user"
    QString password;
};

class WmiLocator {
public:
    virtual ~WmiLocator() = default;
    // Connects to a namespace of a host ("root\cimv2"), with the given
    // credentials or the user's own. Null with *error set when the host
    // cannot be reached or refuses the connection or the credentials.
    virtual std::unique_ptr<WmiServices> ConnectServer(const QString& host, const QString& nameSpace,
                                                       const std::optional<WmiCredentials>& credentials,
                                                       QString* error) = 0;
};

// DMTF date-time text "yyyymmddHHMMSS.mmmmmmsUUU" of a moment, with its UTC
// offset in minutes.
QString dmtfDateTime(const QDateTime& moment);

// WbemScripting.SWbemDateTime, as far as the audit uses it.
class SWbemDateTime {
public:
    // isLocal: the value is local time and carries the local UTC offset of
    // that moment; otherwise it is read as UTC.
    void SetVarDate(const QDateTime& value, bool isLocal = true);
    QString Value() const { return value_; }

private:
    QString value_;
};

}  // namespace corvatrix
