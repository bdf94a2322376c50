#pragma once
// The one-based columns in which the fixed-form readers find the items of a file (F), a
// definition (D) and a calculation (C) specification. A column of 0 means the item does not
// exist in that form. Two presets are shared: ILE RPG (a keyword area, no continuation columns)
// and RPG III (continuation columns, no keyword area).

#include "loupe/analysis/source_language.h"
#include "loupe/loupe_export.h"

#include <QString>

namespace loupe {

class LOUPE_EXPORT FixedFormLayout {
public:
    // The 21 columns in declaration order.
    FixedFormLayout(int nameFrom, int nameTo, int fileTypeColumn, int designationColumn, int formatColumn,
        int addressTypeColumn, int deviceFrom, int deviceTo, int keywordFrom, int keywordTo, int recordNumberFrom,
        int recordNumberTo, int continuationColumn, int optionFrom, int optionTo, int entryFrom, int entryTo,
        int operationFrom, int operationTo, int factor2From, int factor2To);

    static const FixedFormLayout& IleRpg();
    static const FixedFormLayout& RpgIII();
    // The preset of a language: ILE for Unknown, IleRpg and IleRpgFree, RPG III for RpgIII, and
    // null for RpgII and every value outside the enumeration.
    static const FixedFormLayout* ForLanguage(SourceLanguage language);

    int NameFrom() const { return m_nameFrom; }
    int NameTo() const { return m_nameTo; }
    int FileTypeColumn() const { return m_fileTypeColumn; }
    int DesignationColumn() const { return m_designationColumn; }
    int FormatColumn() const { return m_formatColumn; }
    int AddressTypeColumn() const { return m_addressTypeColumn; }
    int DeviceFrom() const { return m_deviceFrom; }
    int DeviceTo() const { return m_deviceTo; }
    int KeywordFrom() const { return m_keywordFrom; }
    int KeywordTo() const { return m_keywordTo; }
    int RecordNumberFrom() const { return m_recordNumberFrom; }
    int RecordNumberTo() const { return m_recordNumberTo; }
    int ContinuationColumn() const { return m_continuationColumn; }
    int OptionFrom() const { return m_optionFrom; }
    int OptionTo() const { return m_optionTo; }
    int EntryFrom() const { return m_entryFrom; }
    int EntryTo() const { return m_entryTo; }
    int OperationFrom() const { return m_operationFrom; }
    int OperationTo() const { return m_operationTo; }
    int Factor2From() const { return m_factor2From; }
    int Factor2To() const { return m_factor2To; }

    bool HasKeywordArea() const { return m_keywordFrom > 0; }

    bool operator==(const FixedFormLayout&) const = default;
    // The 21 columns by name, for diagnostics.
    QString ToString() const;

private:
    int m_nameFrom;
    int m_nameTo;
    int m_fileTypeColumn;
    int m_designationColumn;
    int m_formatColumn;
    int m_addressTypeColumn;
    int m_deviceFrom;
    int m_deviceTo;
    int m_keywordFrom;
    int m_keywordTo;
    int m_recordNumberFrom;
    int m_recordNumberTo;
    int m_continuationColumn;
    int m_optionFrom;
    int m_optionTo;
    int m_entryFrom;
    int m_entryTo;
    int m_operationFrom;
    int m_operationTo;
    int m_factor2From;
    int m_factor2To;
};

} // namespace loupe
