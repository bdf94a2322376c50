/*
 * Pairs a data file field with its two screen choices and builds its length text on request,
 * announcing a change when the language changes.
 */
#include "vitrine/generator/generation_field_item_view_model.h"

#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

GenerationFieldItemViewModel::GenerationFieldItemViewModel(loupe::GenerationField field, QObject* parent)
    : ViewModelBase(parent)
    , m_field(std::move(field))
{
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &GenerationFieldItemViewModel::lengthTextChanged);
}

QString GenerationFieldItemViewModel::LengthText() const
{
    if (!m_field.IsNumeric())
        return FormatText(QLatin1String(CharactersKey), m_field.Length());
    // A numeric field of length 7 with 2 decimals passes this test and fills DecimalsKey with 7
    // and 2.
    if (m_field.Decimals() <= 0)
        return FormatText(QLatin1String(NumberKey), m_field.Length());
    return FormatText(QLatin1String(DecimalsKey), m_field.Length(), m_field.Decimals());
}

} // namespace vitrine
