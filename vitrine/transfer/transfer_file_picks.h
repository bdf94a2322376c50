#pragma once
// What the main view does with the file its transfer picker chose: a file with a local path
// is used where it is; one without (a document provider's file on Android) is copied into the
// import cache folder first when it is to be sent, and received into that folder when it is to
// be saved, the panel's status naming the copy. QML: TransferFilePicks.accept(url, panel).

#include "vitrine/transfer/file_transfer_view_model.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vitrine {

class TransferFilePicks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Inside the local application data folder.
    static constexpr const char* ImportCacheFolderName = "TransferImport";
    static constexpr const char* CopiedKey = "TransferCacheCopy";          // {0} the copy's path
    static constexpr const char* PickerFailedKey = "TransferPickerFailed"; // {0} message

    static TransferFilePicks* Instance();
    static TransferFilePicks* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Hands the chosen file's local path to the panel (SetLocalFile); nothing for an empty URL.
    Q_INVOKABLE void accept(const QUrl& picked, vitrine::FileTransferViewModel* panel);

    // The import cache folder (made when missing) with the name part of the file name; the
    // panel's status names it.
    static QString ImportCachePath(const QString& fileName, FileTransferViewModel& panel);

private:
    TransferFilePicks() = default;
};

} // namespace vitrine
