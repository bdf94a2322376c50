#include "loupe/analysis/fixed_form_layout.h"

#include <QStringList>

namespace loupe {

FixedFormLayout::FixedFormLayout(int nameFrom, int nameTo, int fileTypeColumn, int designationColumn, int formatColumn,
    int addressTypeColumn, int deviceFrom, int deviceTo, int keywordFrom, int keywordTo, int recordNumberFrom,
    int recordNumberTo, int continuationColumn, int optionFrom, int optionTo, int entryFrom, int entryTo,
    int operationFrom, int operationTo, int factor2From, int factor2To)
    : m_nameFrom(nameFrom)
    , m_nameTo(nameTo)
    , m_fileTypeColumn(fileTypeColumn)
    , m_designationColumn(designationColumn)
    , m_formatColumn(formatColumn)
    , m_addressTypeColumn(addressTypeColumn)
    , m_deviceFrom(deviceFrom)
    , m_deviceTo(deviceTo)
    , m_keywordFrom(keywordFrom)
    , m_keywordTo(keywordTo)
    , m_recordNumberFrom(recordNumberFrom)
    , m_recordNumberTo(recordNumberTo)
    , m_continuationColumn(continuationColumn)
    , m_optionFrom(optionFrom)
    , m_optionTo(optionTo)
    , m_entryFrom(entryFrom)
    , m_entryTo(entryTo)
    , m_operationFrom(operationFrom)
    , m_operationTo(operationTo)
    , m_factor2From(factor2From)
    , m_factor2To(factor2To)
{
}

// The columns of IBM's ILE RPG Reference (file, definition and calculation specifications) and
// of the RPG/400 Reference (file description specifications with their K continuation lines).
const FixedFormLayout& FixedFormLayout::IleRpg()
{
    // clang-format off
    static const FixedFormLayout layout(
        7, 16,   // file name
        17, 18,  // file type, designation
        22, 34,  // file format, record address type
        36, 42,  // device
        44, 80,  // keywords
        0, 0, 0, // no continuation lines
        0, 0, 0, 0,
        26, 35,  // operation code (extended factor 2 form)
        36, 49); // factor 2
    // clang-format on
    return layout;
}

const FixedFormLayout& FixedFormLayout::RpgIII()
{
    // clang-format off
    static const FixedFormLayout layout(
        7, 14,     // file name
        15, 16,    // file type, designation
        19, 31,    // file format, mode of processing (K)
        40, 46,    // device
        0, 0,      // no keyword area
        47, 52,    // record-number field of a SFILE continuation
        53,        // K
        54, 59,    // option (RENAME, SFILE, ...)
        60, 65,    // its entry
        28, 32,    // operation code
        33, 42);   // factor 2
    // clang-format on
    return layout;
}

const FixedFormLayout* FixedFormLayout::ForLanguage(SourceLanguage language)
{
    switch (language) {
    case SourceLanguage::Unknown:
    case SourceLanguage::IleRpg:
    case SourceLanguage::IleRpgFree:
        return &IleRpg();
    case SourceLanguage::RpgIII:
        return &RpgIII();
    case SourceLanguage::RpgII:
        break;
    }
    return nullptr;
}

QString FixedFormLayout::ToString() const
{
    const std::pair<const char*, int> fields[] = {
        {"NameFrom", m_nameFrom},
        {"NameTo", m_nameTo},
        {"FileTypeColumn", m_fileTypeColumn},
        {"DesignationColumn", m_designationColumn},
        {"FormatColumn", m_formatColumn},
        {"AddressTypeColumn", m_addressTypeColumn},
        {"DeviceFrom", m_deviceFrom},
        {"DeviceTo", m_deviceTo},
        {"KeywordFrom", m_keywordFrom},
        {"KeywordTo", m_keywordTo},
        {"RecordNumberFrom", m_recordNumberFrom},
        {"RecordNumberTo", m_recordNumberTo},
        {"ContinuationColumn", m_continuationColumn},
        {"OptionFrom", m_optionFrom},
        {"OptionTo", m_optionTo},
        {"EntryFrom", m_entryFrom},
        {"EntryTo", m_entryTo},
        {"OperationFrom", m_operationFrom},
        {"OperationTo", m_operationTo},
        {"Factor2From", m_factor2From},
        {"Factor2To", m_factor2To},
    };
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts << QStringLiteral("%1 = %2").arg(QLatin1String(name)).arg(value);
    return QStringLiteral("FixedFormLayout { %1 }").arg(parts.join(QStringLiteral(", ")));
}

} // namespace loupe
