// Runs SmbNetworkBrowser queries and prints their results as one JSON array,
// so that a test can browse from inside a network namespace:
//   smb_browse_probe [--config FILE] QUERY...
// where QUERY is "workgroups" or "servers=NAME". The queries run on a worker
// thread, as in the program.

#include "network_browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <thread>

using corvatrix::BrowseList;

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    corvatrix::SmbNetworkBrowser browser;
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--config")) {
        browser.setConfigurationFile(arguments.at(1));
        arguments.remove(0, 2);
    }
    const QString serversOf = QStringLiteral("servers=");
    for (const QString& query : arguments) {
        if (query != QStringLiteral("workgroups") && !query.startsWith(serversOf)) {
            std::fprintf(stderr, "usage: smb_browse_probe [--config FILE] (workgroups | servers=NAME)...\n");
            return 64;
        }
    }

    QJsonArray results;
    std::thread worker([&] {
        for (const QString& query : arguments) {
            const BrowseList list = query.startsWith(serversOf) ? browser.servers(query.mid(serversOf.size()))
                                                                : browser.workgroups();
            results.append(QJsonObject{{QStringLiteral("delivered"), list.delivered},
                                       {QStringLiteral("names"), QJsonArray::fromStringList(list.names)},
                                       {QStringLiteral("error"), list.error}});
        }
    });
    worker.join();
    const QByteArray json = QJsonDocument(results).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
