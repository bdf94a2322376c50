#pragma once
// The main window's title: the application's name, followed by the connected endpoint.

#include "vitrine/vitrine_export.h"
#include <QString>

namespace vitrine {

class VITRINE_EXPORT WindowTitle {
public:
    // "Bridge" for a null, empty or blank name, else "Bridge - <name>".
    static QString Compose(const QString& displayName);
};

} // namespace vitrine
