#pragma once
// One PDF page format offered in a choice, with its translated name. The name binding is the
// shared bindable text of the key, so a list of options re-texts itself on a language switch.

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/vitrine_export.h"

#include <QMetaType>
#include <QString>

namespace vitrine {

// Page formats of the PDF report.
enum class PdfPageFormat : qint32 { Letter = 0, Legal = 1, A4 = 2, Tabloid = 3 };

class VITRINE_EXPORT PageFormatOption {
    Q_GADGET
    Q_PROPERTY(qint32 format READ FormatValue CONSTANT)
    Q_PROPERTY(QString nameKey READ NameKey CONSTANT)
    Q_PROPERTY(QString name READ Name)
    Q_PROPERTY(vitrine::TranslatedText* nameBinding READ NameBinding CONSTANT)

public:
    static constexpr const char* LetterKey = "PageFormatLetter";
    static constexpr const char* LegalKey = "PageFormatLegal";
    static constexpr const char* A4Key = "PageFormatA4";
    static constexpr const char* TabloidKey = "PageFormatTabloid";

    PageFormatOption() = default;
    explicit PageFormatOption(PdfPageFormat format)
        : m_format(format)
    {
    }

    PdfPageFormat Format() const { return m_format; }
    qint32 FormatValue() const { return qint32(m_format); }
    // Letter, Legal and Tabloid have their own keys; A4 and every other value share one.
    QString NameKey() const;
    TranslatedText* NameBinding() const;
    QString Name() const;
    QString ToString() const;

    bool operator==(const PageFormatOption&) const = default;

private:
    PdfPageFormat m_format = PdfPageFormat::Letter;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::PageFormatOption)
