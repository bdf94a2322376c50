#pragma once
// The choices of one library save: save while active, compression, target release, and the
// two optional parameters of the save command (the extra one, and the output listing of the
// objects that were not saved, which the panel always asks for and the save's retry drops).

#include "keel/backup/backup_export.h"
#include "keel/backup/save_active_mode.h"
#include "keel/backup/save_compression.h"

#include <QString>

namespace keel {

class KEEL_BACKUP_EXPORT LibrarySaveOptions {
public:
    // The release text that means the host's own release.
    static constexpr const char* CurrentRelease = "*CURRENT";

    LibrarySaveOptions() = default;
    LibrarySaveOptions(SaveActiveMode saveActive, SaveCompression compression, QString targetRelease,
        bool extraSaveParameter, bool collectNotSaved)
        : m_saveActive(saveActive)
        , m_compression(compression)
        , m_targetRelease(std::move(targetRelease))
        , m_extraSaveParameter(extraSaveParameter)
        , m_collectNotSaved(collectNotSaved)
    {
    }

    SaveActiveMode SaveActive() const { return m_saveActive; }
    SaveCompression Compression() const { return m_compression; }
    const QString& TargetRelease() const { return m_targetRelease; }
    bool ExtraSaveParameter() const { return m_extraSaveParameter; }
    bool CollectNotSaved() const { return m_collectNotSaved; }

    LibrarySaveOptions WithCollectNotSaved(bool collect) const
    {
        auto copy = *this;
        copy.m_collectNotSaved = collect;
        return copy;
    }

    bool operator==(const LibrarySaveOptions&) const = default;

private:
    SaveActiveMode m_saveActive = SaveActiveMode::SynchronizedLibraries;
    SaveCompression m_compression = SaveCompression::High;
    QString m_targetRelease = QLatin1String(CurrentRelease);
    bool m_extraSaveParameter = false;
    bool m_collectNotSaved = true;
};

} // namespace keel
