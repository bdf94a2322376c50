/*
 * Maps a page format to a localization key and resolves that key either as a bindable text or as a
 * plain string looked up at the call.
 */
#include "vitrine/toolkit/page_format_option.h"

namespace vitrine {

QString PageFormatOption::NameKey() const
{
    switch (m_format) {
    case PdfPageFormat::Letter:
        return QString::fromLatin1(LetterKey);
    case PdfPageFormat::Legal:
        return QString::fromLatin1(LegalKey);
    case PdfPageFormat::Tabloid:
        return QString::fromLatin1(TabloidKey);
    case PdfPageFormat::A4:
    default:
        return QString::fromLatin1(A4Key);
    }
}

TranslatedText* PageFormatOption::NameBinding() const
{
    return LocalizationService::Instance()->GetBinding(NameKey());
}

QString PageFormatOption::Name() const
{
    return LocalizationService::Instance()->Get(NameKey());
}

QString PageFormatOption::ToString() const
{
    // The three texts go in through one arg call, so a percent placeholder inside a translated
    // name is not substituted in turn.
    return QStringLiteral("PageFormatOption { Format = %1, NameKey = %2, NameBinding = %3, Name = %4 }")
        .arg(FormatValue())
        .arg(NameKey(), NameBinding()->Value(), Name());
}

} // namespace vitrine
