/*
 * Turns the URL of a picked file into a local path for the transfer panel. A local file goes
 * straight to the panel; for anything else a path in the cache folder is built, and for an upload
 * the content is copied there before the panel gets that path. Failures end up in the panel's
 * status, not in a return value.
 */
#include "vitrine/transfer/transfer_file_picks.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "vitrine/toolkit/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

namespace vitrine {
namespace {

// What QFile opens for a URL without a local path: a resource, or the URL itself (Android's
// content addresses).
QString OpenableName(const QUrl& url)
{
    // QFile reads resources by a colon path: qrc:/a/b.txt becomes :/a/b.txt.
    if (url.scheme() == QLatin1String("qrc"))
        return u':' + url.path();
    return url.toString();
}

} // namespace

TransferFilePicks* TransferFilePicks::Instance()
{
    static TransferFilePicks* instance = new TransferFilePicks();
    return instance;
}

TransferFilePicks* TransferFilePicks::create(QQmlEngine*, QJSEngine*)
{
    // The engine would otherwise take over the object and delete it, although the static pointer
    // still refers to it.
    QQmlEngine::setObjectOwnership(Instance(), QQmlEngine::CppOwnership);
    return Instance();
}

QString TransferFilePicks::ImportCachePath(const QString& fileName, FileTransferViewModel& panel)
{
    const QString folder
        = QDir(platform::LocalApplicationDataFolder()).filePath(QString::fromLatin1(ImportCacheFolderName));
    QDir().mkpath(folder);
    // Directory parts are dropped, so "docs/a.txt" becomes "a.txt" right in the folder. Two picks
    // with equal names share one path.
    const QString path = QDir(folder).filePath(QFileInfo(fileName).fileName());
    panel.SetStatus(PanelMessage(QString::fromLatin1(CopiedKey), path));
    return path;
}

void TransferFilePicks::accept(const QUrl& picked, FileTransferViewModel* panel)
{
    if (panel == nullptr || picked.isEmpty())
        return;
    if (picked.isLocalFile()) {
        panel->setLocalFile(picked.toLocalFile());
        return;
    }
    const QString cached = ImportCachePath(picked.fileName(), *panel);
    // Kept because setLocalFile may leave the status empty; the notice about the cache path is
    // then put back at the end.
    const platform::LocalizedMessage status = panel->StatusMessage();
    if (panel->IsUpload()) {
        QFile source(OpenableName(picked));
        if (!source.open(QIODevice::ReadOnly)) {
            panel->SetStatus(PanelMessage(QString::fromLatin1(PickerFailedKey), source.errorString()));
            return;
        }
        const QByteArray bytes = source.readAll();
        platform::AtomicFileWriter copy(cached);
        // The read error is tested first, so bytes from a failed read are never committed.
        if (source.error() != QFileDevice::NoError || !copy.Open() || !copy.Write(bytes) || !copy.Commit()) {
            panel->SetStatus(PanelMessage(QString::fromLatin1(PickerFailedKey),
                source.error() != QFileDevice::NoError ? source.errorString() : copy.Reason()));
            return;
        }
    }
    panel->setLocalFile(cached);
    if (panel->StatusMessage().IsEmpty())
        panel->SetStatus(status);
}

} // namespace vitrine
