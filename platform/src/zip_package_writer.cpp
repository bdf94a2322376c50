/*
 * Writes zip packages by forwarding to an engine from a separately loaded module. The first writer
 * constructed loads that module, and later ones reuse the entry function it found. Parts go
 * through BeginPart, Write and EndPart in turn, or through AddPart, and Finish then completes the
 * package.
 */
#include "platform/zip_package_writer.h"

#include "platform/errors.h"
#include "platform/shared_module.h"
#include "zip_engine.h"

#include <QFile>

namespace platform {
namespace {

// Either entry is set, or failure says why it isn't.
struct LoadedEngine {
    ZipEngineEntry entry = nullptr;
    QString failure;
};

// The engine module beside this library, loaded once for the process and never unloaded.
LoadedEngine LoadEngine()
{
    LoadedEngine loaded;
    // The function's own address tells the loader which library this code is in, and the engine
    // file is expected in the same folder.
    const QString path
        = BesideLibraryOf(reinterpret_cast<const void*>(&LoadEngine), QString::fromLatin1(BRIDGE_ZIP_ENGINE_FILE));
    if (path.isEmpty()) {
        loaded.failure = QStringLiteral("the zip library's own file is unknown");
        return loaded;
    }
    const ModuleSymbol entry = OpenModuleSymbol(QFile::encodeName(path), ZipEngineEntryName);
    if (entry.address == nullptr) {
        loaded.failure = entry.failure;
        return loaded;
    }
    loaded.entry = reinterpret_cast<ZipEngineEntry>(entry.address);
    return loaded;
}

std::unique_ptr<ZipEngine> NewEngine(QIODevice* output, const ZipPackageWriter::Options& options)
{
    // A static local is initialized once, even with several threads. A failure is kept as well, so
    // later writers throw with the same reason without another attempt.
    static const LoadedEngine loaded = LoadEngine();
    if (loaded.entry == nullptr) {
        throw IoError(QStringLiteral("The %1 could not be started: the zip component could not be loaded (%2).")
                          .arg(options.packageNoun, loaded.failure));
    }
    return std::unique_ptr<ZipEngine>(loaded.entry(output, &options));
}

} // namespace

struct ZipPackageWriter::State {
    std::unique_ptr<ZipEngine> engine;
};

// The engine writes to this device through a pointer, so output must outlive the writing.
ZipPackageWriter::ZipPackageWriter(QIODevice& output, Options options)
    : m_state(std::make_unique<State>(State{NewEngine(&output, options)}))
{
}

// The null device makes the engine write into memory, for Bytes to return.
ZipPackageWriter::ZipPackageWriter(Options options)
    : m_state(std::make_unique<State>(State{NewEngine(nullptr, options)}))
{
}

// Defined here because destroying m_state needs the complete State type.
ZipPackageWriter::~ZipPackageWriter() = default;

void ZipPackageWriter::AddPart(const QString& name, const QByteArray& bytes)
{
    BeginPart(name);
    Write(bytes);
    EndPart();
}

void ZipPackageWriter::BeginPart(const QString& name)
{
    m_state->engine->BeginPart(name);
}

void ZipPackageWriter::Write(const char* bytes, qsizetype size)
{
    m_state->engine->Write(bytes, size);
}

void ZipPackageWriter::EndPart()
{
    m_state->engine->EndPart();
}

void ZipPackageWriter::Finish()
{
    m_state->engine->Finish();
}

QByteArray ZipPackageWriter::Bytes() const
{
    return m_state->engine->Bytes();
}

} // namespace platform
