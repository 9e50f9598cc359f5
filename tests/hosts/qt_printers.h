/*
 * PrintTo overloads that gtest uses in failure messages, showing QString and QByteArray text in
 * quotes and an empty optional QString as null.
 */
#pragma once

// Readable failure messages for Qt text types.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const std::optional<QString>& text, std::ostream* out)
{
    if (text)
        PrintTo(*text, out);
    else
        *out << "null";
}
