/*
 * Formats a model's label from its name and size, and announces the label anew when the language
 * changes so that bound views fetch the translated text.
 */
#include "vitrine/voice/speech_model_item.h"

#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

SpeechModelItem::SpeechModelItem(pilot::SpeechModelInfo info, QObject* parent)
    : ViewModelBase(parent)
    , m_info(std::move(info))
{
    connect(
        LocalizationService::Instance(), &LocalizationService::languageChanged, this, &SpeechModelItem::labelChanged);
}

QString SpeechModelItem::Label() const
{
    return FormatText(QLatin1String(LabelKey), m_info.Name(), m_info.SizeMegabytes());
}

} // namespace vitrine
