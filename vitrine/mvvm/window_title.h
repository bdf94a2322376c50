#pragma once
// The main window's title: the application's name, followed by the connected endpoint.

#include <QString>

namespace vitrine {

class WindowTitle {
public:
    // "Bridge" for a null, empty or blank name, else "Bridge - <name>".
    static QString Compose(const QString& displayName);
};

} // namespace vitrine
