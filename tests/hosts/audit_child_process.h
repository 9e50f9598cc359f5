#pragma once

// Starts audit_child (an append audit in a process of its own, see
// audit_child.cpp) and waits until it says where it holds: "writing" or
// "staging". The test then kills it there, or lets it hold.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <chrono>

namespace corvatrix::test {

// What the child said, up to its first line end; "writing\n" or "staging\n"
// when it holds where it should.
inline QByteArray startAuditChild(QProcess& child, const QStringList& arguments)
{
    child.start(QStringLiteral(CORVATRIX_AUDIT_CHILD), arguments);
    QByteArray said;
    const QDeadlineTimer deadline(std::chrono::seconds(90));
    while (!said.contains('\n') && child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        child.waitForReadyRead(int(deadline.remainingTime()));
        said += child.readAllStandardOutput();
    }
    return said;
}

}  // namespace corvatrix::test
