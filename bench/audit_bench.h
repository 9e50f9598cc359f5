#pragma once

#include <QStringList>

namespace corvatrix::bench {

// Audits a simulated host serving `records` generated events into a
// temporary store and prints records per second and peak memory.
int runAuditBench(const QStringList& arguments);

}  // namespace corvatrix::bench
