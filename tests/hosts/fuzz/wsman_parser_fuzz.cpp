// libFuzzer target: WS-Management responses and NTLM challenges as a host
// could send them.
// Built only by scripts/fuzz-wsman.

#include "ntlm.h"
#include "wsman_datetime.h"
#include "wsman_parser.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace corvatrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses how the bytes arrive and what is kept, so splits
    // inside tags, references and CR LF pairs are all reached.
    const int control = data[0];
    const qsizetype chunk = 1 + (control & 0x3f) * 7;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    WmiObjectStore store(control & 0x40 ? QStringList{QStringLiteral("Message"), QStringLiteral("logfile")}
                                        : QStringList{});
    WsmanResponseParser parser(&store);
    int seen = 0;
    if (control & 0x80)
        parser.setItemHandler([&](const WmiObject&) { return ++seen < 3; });
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        if (!parser.feed(bytes.sliced(at, std::min(chunk, bytes.size() - at))))
            break;
    }
    parser.finish();

    qsizetype total = parser.context().size() + parser.action().size();
    if (parser.fault())
        total += parser.fault()->description().size() + parser.fault()->subcodeName().size();
    for (qsizetype i = 0; i < store.size(); ++i) {
        const WmiObject object = store.object(i);
        total += object.className().size() + object.text(u"Message").size()
            + object.values(u"LogFile").size() + object.utf8(0).size();
    }
    // The NTLM challenge a host sends back is outside input too.
    const ntlm::Identity identity{QStringLiteral("user"), QStringLiteral("DOMAIN"), QStringLiteral("pw"), {}};
    total += ntlm::authenticateMessage(bytes.toByteArray(), identity, QByteArray(8, 'a'), 0).size();

    const QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(64, bytes.size())));
    total += wsmanDateTimeToDmtf(text).size() + wsmanIntervalToDmtf(text).size()
        + wsmanDateToDmtf(text).size() + wsmanTimeToDmtf(text).size();
    return total < 0;
}
