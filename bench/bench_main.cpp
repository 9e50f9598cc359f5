/*
 * Runs the benchmark named by the first argument, audit when none is given, and passes it the
 * remaining arguments. An unknown name prints usage and exits with 2.
 */
#include "audit_bench.h"
#include "parse_bench.h"

#include <QCoreApplication>

#include <cstdio>

// corvatrix_bench <benchmark> [options]
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path, so each benchmark sees only its own options.
    QStringList args = app.arguments().mid(1);
    const QString which = args.isEmpty() ? QStringLiteral("audit") : args.takeFirst();
    if (which == u"audit")
        return corvatrix::bench::runAuditBench(args);
    if (which == u"parse")
        return corvatrix::bench::runParseBench(args);
    std::fprintf(stderr,
                 "usage: corvatrix_bench audit [--records N]\n"
                 "       corvatrix_bench parse [--megabytes N]\n"
                 "  audit   N generated events (default 100000) from a simulated host into a temporary store\n"
                 "  parse   the WS-Management parser over ordinary, bounded and hostile pages of N MB (default 16)\n");
    return 2;
}
