#pragma once
// One table of an agent as a chip: its name, its category colour, and whether the chat could
// not find it on the host.
//
//   Repeater { model: agent.tables; delegate: Chip { required property var modelData
//                                                    text: modelData.text } }

#include "vitrine/vitrine_export.h"

#include <QMetaType>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT AgentTableChip {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(int colorIndex MEMBER colorIndex CONSTANT)
    Q_PROPERTY(bool unavailable MEMBER unavailable CONSTANT)

public:
    QString text;
    int colorIndex = 0;
    bool unavailable = false;

    bool operator==(const AgentTableChip& other) const = default;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::AgentTableChip)
