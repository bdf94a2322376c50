#pragma once
// One downloadable speech model in the voice settings, with whether it is on this device.

#include "pilot/voice/speech_model_catalog.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT SpeechModelItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the voice settings.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString label READ Label NOTIFY labelChanged)
    BRIDGE_PROPERTY(bool, isInstalled, IsInstalled, false)

public:
    // {0}: the model's name, {1}: its size in megabytes.
    static constexpr const char* LabelKey = "VoiceSettings.ModelLabel";

    explicit SpeechModelItem(pilot::SpeechModelInfo info, QObject* parent = nullptr);

    const pilot::SpeechModelInfo& Info() const { return m_info; }
    QString Name() const { return m_info.Name(); }
    QString Label() const;

Q_SIGNALS:
    void labelChanged();

private:
    pilot::SpeechModelInfo m_info;
};

} // namespace vitrine
