#pragma once

#include <QStringList>

namespace corvatrix::bench {

// Times the WS-Management response parser over generated pages of about N MB
// each, fed in pieces as the network hands them on: an ordinary page of
// events, pages at the parser's bounds and hostile pages it refuses.
int runParseBench(const QStringList& arguments);

}  // namespace corvatrix::bench
