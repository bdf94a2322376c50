#pragma once
// What the terminal feature shows besides the terminal, as it registers with the shell: the
// keyboard help over the terminal (Tools > Key bindings) and the protocol trace of the
// selected session in a window of its own, a new one each time (Tools > Protocol trace).

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

VITRINE_EXPORT PanelDescriptor KeyBindingHelpPanel();
VITRINE_EXPORT PanelDescriptor ProtocolTracePanel();

// The keyboard help's one input: the rows of the key-binding catalogue.
class VITRINE_EXPORT KeyBindingHelpViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell's panel registry.")
    // KeyBindingGroup values.
    Q_PROPERTY(QVariantList groups READ Groups CONSTANT)

public:
    using ViewModelBase::ViewModelBase;
    static QVariantList Groups();
};

} // namespace vitrine
