#pragma once
// The seven supported EBCDIC code pages and their shared codecs.

#include "keel/terminal/ebcdic_codec.h"
#include "keel/terminal/terminal_core_export.h"

#include <QList>
#include <QString>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT CodePageInfo {
public:
    CodePageInfo(int ccsid, QString name, int codePage)
        : m_ccsid(ccsid)
        , m_name(std::move(name))
        , m_codePage(codePage)
    {
    }

    int Ccsid() const { return m_ccsid; }
    // Fixed human-readable name, shown in the profile form's picker.
    const QString& Name() const { return m_name; }
    // The number under which other platforms' encoding services know the page.
    int CodePage() const { return m_codePage; }

    bool operator==(const CodePageInfo&) const = default;

private:
    int m_ccsid;
    QString m_name;
    int m_codePage;
};

class KEEL_TERMINAL_CORE_EXPORT CodePageCatalog {
public:
    static constexpr int DefaultCcsid = 37;

    // Sorted by CCSID: 37, 284, 285, 297, 500, 1140, 1145.
    static const QList<CodePageInfo>& All();
    // The shared codec, or null when the catalogue lacks the CCSID.
    static const EbcdicCodec* TryGet(int ccsid);
    // The shared codec; ArgumentOutOfRangeError when the catalogue lacks the CCSID.
    static const EbcdicCodec& Get(int ccsid);
    static const EbcdicCodec& Default() { return Get(DefaultCcsid); }
};

} // namespace keel
