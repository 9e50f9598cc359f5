#pragma once

#include <QString>

namespace corvatrix {

// Why a host text is not a host name, IPv4 or IPv6 address that can be
// reached and used in the store's file names; empty when it is one.
// Letters, digits, ".", "-", "_", ":" and "%" (and any non-ASCII letter of an
// internationalised name) pass; so nothing can change the address asked or
// the file written.
QString hostNameError(const QString& host);

}  // namespace corvatrix
