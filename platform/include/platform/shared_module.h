#pragma once
// A shared module the program loads itself instead of linking it: opened with its symbols bound
// at once and kept to itself, and never closed, so what it gives stays valid for the life of
// the process. Whoever loads one keeps the result, so it is opened once.
//
//   const platform::ModuleSymbol entry = platform::OpenModuleSymbol(path, "bridge_entry");
//   if (entry.address == nullptr) ... entry.failure says why

#include "platform/platform_export.h"

#include <QByteArray>
#include <QString>

namespace platform {

struct OpenedModule {
    void* handle = nullptr;
    // Why the handle is null: the loader's own words.
    QString failure;
};

struct ModuleSymbol {
    void* address = nullptr;
    // Why the address is null: the loader's own words.
    QString failure;
};

// The module at the path (a bare file name is searched for as the loader searches).
PLATFORM_EXPORT OpenedModule OpenModule(const QByteArray& path);

// The symbol of the module at the path, or why there is none (the module or the symbol missing).
PLATFORM_EXPORT ModuleSymbol OpenModuleSymbol(const QByteArray& path, const char* name);

// The path of the file of that name in the folder of the loaded library or program that holds
// the address; empty when the loader does not know it.
PLATFORM_EXPORT QString BesideLibraryOf(const void* address, const QString& file);

} // namespace platform
