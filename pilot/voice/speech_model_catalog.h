#pragma once
// The downloadable speech models: what each one is called, roughly how large it is, where it
// comes from and the file name it is kept under.

#include "pilot/pilot_export.h"
#include <QList>
#include <QString>

namespace pilot {

class PILOT_EXPORT SpeechModelInfo {
public:
    // A null SHA-256 pins nothing: the download is then checked by its declared length only.
    SpeechModelInfo(QString name, int32_t sizeMegabytes, QString downloadUrl, QString sha256 = QString());

    const QString& Name() const { return m_name; }
    // Approximate, for the settings screen.
    int32_t SizeMegabytes() const { return m_sizeMegabytes; }
    const QString& DownloadUrl() const { return m_downloadUrl; }
    // Lower-case hexadecimal digest the downloaded file must have, or null.
    const QString& Sha256() const { return m_sha256; }
    // The name the model is stored under in the models folder.
    QString FileName() const;

    bool operator==(const SpeechModelInfo& other) const = default;

private:
    QString m_name;
    int32_t m_sizeMegabytes;
    QString m_downloadUrl;
    QString m_sha256;
};

class PILOT_EXPORT SpeechModelCatalog {
public:
    static const SpeechModelInfo& Default();
    static const SpeechModelInfo& Second();
    // Both entries in this order; the same list on every call.
    static const QList<SpeechModelInfo>& All();
    // The entry of that name (ordinal, ignoring case), else Default(); a null name too.
    static const SpeechModelInfo& Find(const QString& name);

    SpeechModelCatalog() = delete;
};

} // namespace pilot
