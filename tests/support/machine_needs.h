#pragma once

// Tests that need something of the machine beyond the installed packages
// (root, network namespaces, a privileged port, a mount) skip where it is
// missing, so that a developer's run without root still passes. A run that
// sets CORVATRIX_MACHINE_TESTS=required (.ci/run does) fails them instead:
// there a skip would let a test go unrun without anybody noticing.

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace corvatrix::test {

inline bool machineNeedsRequired() { return qgetenv("CORVATRIX_MACHINE_TESTS") == "required"; }

inline const char* const kMachineNeedRequired =
    " (CORVATRIX_MACHINE_TESTS=required: this run must have it; set CORVATRIX_MACHINE_TESTS=optional "
    "to let such tests skip)";

// FS_IOC_SETFLAGS's errno when the file system has no such flag, which no
// right changes, as opposed to the process lacking the right.
inline bool fileSystemLacksFlag(int error) { return error == ENOTTY || error == EOPNOTSUPP || error == EINVAL; }

}  // namespace corvatrix::test

// Ends the test (or its SetUp) because the machine lacks what it needs: a
// skip, or a failure where the run requires the machine to have it.
#define CORVATRIX_NEED_UNMET(why)                                                      \
    do {                                                                               \
        const std::string corvatrixWhy = (why);                                        \
        if (::corvatrix::test::machineNeedsRequired())                                 \
            GTEST_FAIL() << corvatrixWhy << ::corvatrix::test::kMachineNeedRequired; \
        GTEST_SKIP() << corvatrixWhy;                                                  \
    } while (false)
