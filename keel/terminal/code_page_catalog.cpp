/*
 * Serves the supported EBCDIC code pages from one fixed table. All() copies out the descriptions,
 * while TryGet and Get search a list of codecs built from the same rows, so a page added to the
 * table appears in both. Each list is a function-local static, made at first call and kept until
 * the program ends.
 */
#include "keel/terminal/code_page_catalog.h"

#include "keel/terminal/ebcdic_tables.h"
#include "platform/errors.h"

#include <memory>
#include <vector>

namespace keel {
namespace {

struct Entry {
    CodePageInfo info;
    // The row only points at its 256-character mapping, so that table has to outlive the row.
    const std::array<char16_t, 256>* table;
};

const std::vector<Entry>& Entries()
{
    // Row order becomes the order of All(), so a new page goes in at its CCSID's place.
    static const std::vector<Entry> entries = {
        {{37, QStringLiteral("037 - US, Canada"), 37}, &ebcdic::Ccsid37},
        {{284, QStringLiteral("284 - Spain, Latin America"), 20284}, &ebcdic::Ccsid284},
        {{285, QStringLiteral("285 - United Kingdom"), 20285}, &ebcdic::Ccsid285},
        {{297, QStringLiteral("297 - France"), 20297}, &ebcdic::Ccsid297},
        {{500, QStringLiteral("500 - International"), 500}, &ebcdic::Ccsid500},
        {{1140, QStringLiteral("1140 - US, Canada (euro)"), 1140}, &ebcdic::Ccsid1140},
        {{1145, QStringLiteral("1145 - Spain, Latin America (euro)"), 1145}, &ebcdic::Ccsid1145},
    };
    return entries;
}

// Built once, at first use; codecs are immutable afterwards, so any thread may read them.
const std::vector<std::unique_ptr<EbcdicCodec>>& Codecs()
{
    static const std::vector<std::unique_ptr<EbcdicCodec>> codecs = [] {
        std::vector<std::unique_ptr<EbcdicCodec>> built;
        for (const Entry& e : Entries())
            built.push_back(std::make_unique<EbcdicCodec>(e.info.Ccsid(), e.info.Name(), *e.table));
        return built;
    }();
    return codecs;
}

} // namespace

const QList<CodePageInfo>& CodePageCatalog::All()
{
    static const QList<CodePageInfo> all = [] {
        QList<CodePageInfo> list;
        for (const Entry& e : Entries())
            list.append(e.info);
        return list;
    }();
    return all;
}

// Scans the codecs in table order. The pointer returned still belongs to the catalogue, so callers
// must not delete it.
const EbcdicCodec* CodePageCatalog::TryGet(int ccsid)
{
    for (const auto& codec : Codecs()) {
        if (codec->Ccsid() == ccsid)
            return codec.get();
    }
    return nullptr;
}

const EbcdicCodec& CodePageCatalog::Get(int ccsid)
{
    if (const EbcdicCodec* codec = TryGet(ccsid))
        return *codec;
    throw platform::ArgumentOutOfRangeError(
        QStringLiteral("ccsid"), QString::number(ccsid), QStringLiteral("The code page is not supported."));
}

} // namespace keel
