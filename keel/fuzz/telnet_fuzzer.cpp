// The Telnet negotiation alone: arbitrary host bytes, fed in pieces cut where the input says.
// Whatever arrives, only the protocol's own fault comes out, the replies are well formed
// Telnet, and every record framed for the host comes back whole through a second negotiator.

#include "fuzz_support.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_negotiator.h"

using keel::TelnetNegotiator;

namespace {

void CheckReplies(TelnetNegotiator& negotiator)
{
    QByteArray reply;
    while (negotiator.TryDequeueReply(reply)) {
        if (reply.size() < 3 || quint8(reply[0]) != keel::telnet::Iac)
            fuzz::Fail("a reply that is not a Telnet command");
    }
}

void CheckFraming(const QByteArray& record)
{
    static TelnetNegotiator reader(fuzz::Options());
    reader.Feed(TelnetNegotiator::FrameRecord(record));
    QByteArray back;
    if (!reader.TryDequeueRecord(back) || back != record || reader.TryDequeueRecord(back))
        fuzz::Fail("a framed record does not come back whole");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::MaxInputSize)
        return -1;
    static const keel::ConnectionOptions options = fuzz::Options();
    TelnetNegotiator negotiator(options);
    const QByteArrayView input = fuzz::Input(data, size);
    // The first byte says where the pieces are cut; a record may span any number of reads.
    const qsizetype piece = size > 0 ? 1 + qsizetype(data[0]) * 4 : 1;
    try {
        for (qsizetype at = 0; at < input.size(); at += piece) {
            negotiator.Feed(input.sliced(at, std::min(piece, input.size() - at)));
            CheckReplies(negotiator);
        }
    } catch (const keel::TelnetProtocolException&) {
        // The connection ends here; the records before the fault are still handed out.
    }
    CheckReplies(negotiator);
    QByteArray record;
    int checked = 0;
    while (negotiator.TryDequeueRecord(record)) {
        if (record.isEmpty() || record.size() > TelnetNegotiator::MaxRecordLength)
            fuzz::Fail("a record outside its bounds");
        if (checked++ < 8)
            CheckFraming(record);
    }
    return 0;
}
