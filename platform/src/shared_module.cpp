/*
 * Opens shared libraries and finds symbols through the dynamic loader, returning failures as text
 * instead of throwing.
 */
#include "platform/shared_module.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace platform {
namespace {

QString LastFailure(const QByteArray& path)
{
    // dlerror reports the latest failure and clears it, so this must run before another loader
    // call. The path stands in when there is no reason.
    const char* reason = dlerror();
    return reason != nullptr ? QString::fromLocal8Bit(reason) : QString::fromLocal8Bit(path);
}

} // namespace

OpenedModule OpenModule(const QByteArray& path)
{
    OpenedModule opened;
    // RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
    // module's symbols out of later lookups.
    opened.handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (opened.handle == nullptr)
        opened.failure = LastFailure(path);
    return opened;
}

ModuleSymbol OpenModuleSymbol(const QByteArray& path, const char* name)
{
    const OpenedModule opened = OpenModule(path);
    ModuleSymbol symbol;
    if (opened.handle == nullptr) {
        symbol.failure = opened.failure;
        return symbol;
    }
    // The handle is not closed, so the address stays valid.
    symbol.address = dlsym(opened.handle, name);
    if (symbol.address == nullptr)
        symbol.failure = LastFailure(path);
    return symbol;
}

QString BesideLibraryOf(const void* address, const QString& file)
{
    Dl_info info{};
    // A null string tells the caller that no library was found for the address.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/') + file;
}

} // namespace platform
