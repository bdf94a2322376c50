#pragma once
// What ZipPackageWriter asks of its zip library, which lives in a module of its own (the
// platform_zip_engine module, loaded on the first package): the entry makes an engine that
// writes into the device, or into memory when it is null; the engine's calls throw as the
// writer's do.

#include "platform/zip_package_writer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace platform {

class ZipEngine {
public:
    virtual ~ZipEngine() = default;
    virtual void BeginPart(const QString& name) = 0;
    virtual void Write(const char* bytes, qsizetype size) = 0;
    virtual void EndPart() = 0;
    virtual void Finish() = 0;
    virtual QByteArray Bytes() const = 0;
};

// The module's entry, a C function by this name.
inline constexpr const char* ZipEngineEntryName = "bridge_zip_engine_new";
using ZipEngineEntry = ZipEngine* (*)(QIODevice* output, const ZipPackageWriter::Options* options);

} // namespace platform
