#include "pilot/voice/speech_model_catalog.h"

#include "platform/text.h"

namespace pilot {
namespace {

// Model files are "ggml-NAME.bin", the form the multilingual checkpoints are published in.
constexpr const char* FilePrefix = "ggml-";
constexpr const char* FileSuffix = ".bin";

// No digests are pinned yet: none has come from a source that can be trusted, so the
// downloads of these two are checked by their declared length only.
const QList<SpeechModelInfo>& Entries()
{
    static const QList<SpeechModelInfo> entries{
        SpeechModelInfo(QStringLiteral("base"), 142,
            QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin")),
        SpeechModelInfo(QStringLiteral("small"), 466,
            QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin")),
    };
    return entries;
}

} // namespace

SpeechModelInfo::SpeechModelInfo(QString name, int32_t sizeMegabytes, QString downloadUrl, QString sha256)
    : m_name(std::move(name))
    , m_sizeMegabytes(sizeMegabytes)
    , m_downloadUrl(std::move(downloadUrl))
    , m_sha256(std::move(sha256))
{
}

QString SpeechModelInfo::FileName() const
{
    return QLatin1String(FilePrefix) + m_name + QLatin1String(FileSuffix);
}

const SpeechModelInfo& SpeechModelCatalog::Default()
{
    return Entries()[0];
}

const SpeechModelInfo& SpeechModelCatalog::Second()
{
    return Entries()[1];
}

const QList<SpeechModelInfo>& SpeechModelCatalog::All()
{
    return Entries();
}

const SpeechModelInfo& SpeechModelCatalog::Find(const QString& name)
{
    if (!name.isNull()) {
        for (const SpeechModelInfo& entry : Entries()) {
            if (platform::EqualsOrdinalIgnoreCase(entry.Name(), name))
                return entry;
        }
    }
    return Default();
}

} // namespace pilot
