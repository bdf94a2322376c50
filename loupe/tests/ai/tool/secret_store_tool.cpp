// A second process for the secret store's tests: opens the keys of a folder and works on the
// secrets and AI settings files there, so that tests can check what one process leaves for
// another.
//
//   secret_store_tool [--key-store[=SERVICE]] FOLDER set NAME VALUE
//   secret_store_tool [--key-store] FOLDER get NAME          prints the value, exit 3 when none
//   secret_store_tool [--key-store] FOLDER set-many PREFIX COUNT
//   secret_store_tool FOLDER save-settings MODEL              writes the AI settings file
//
// --key-store uses the platform key store (else the key file alone). Exit 1 on a failure,
// with the error on standard error.

#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

QCoro::Task<int> Run(QStringList arguments)
{
    loupe::SecretVault::Options options;
    options.usePlatformKeyStore = false;
    if (!arguments.isEmpty() && arguments.front().startsWith(QStringLiteral("--key-store"))) {
        options.usePlatformKeyStore = true;
        if (const QString service = arguments.front().section(QLatin1Char('='), 1); !service.isEmpty())
            options.service = service;
        arguments.removeFirst();
    }
    if (arguments.size() < 2)
        co_return Fail(QStringLiteral("usage: secret_store_tool [--key-store] FOLDER COMMAND ..."));
    const QDir folder(arguments.at(0));
    const QString command = arguments.at(1);
    options.folder = folder.absolutePath();
    try {
        if (command == QStringLiteral("save-settings") && arguments.size() == 3) {
            loupe::AiSettingsStore store(folder.filePath(QString::fromLatin1(loupe::AiSettingsStore::FileName)));
            store.Save(loupe::AiSettings().WithModel(arguments.at(2)));
            co_return 0;
        }
        const auto keys = co_await loupe::SecretVault::OpenAsync(options);
        loupe::ProtectedSecretStore store(
            folder.filePath(QString::fromLatin1(loupe::ProtectedSecretStore::FileName)), keys);
        if (command == QStringLiteral("set") && arguments.size() == 4) {
            store.Set(arguments.at(2), arguments.at(3));
            co_return 0;
        }
        if (command == QStringLiteral("get") && arguments.size() == 3) {
            const std::optional<QString> value = store.Get(arguments.at(2));
            if (!value)
                co_return 3;
            std::fprintf(stdout, "%s", value->toUtf8().constData());
            co_return 0;
        }
        if (command == QStringLiteral("set-many") && arguments.size() == 4) {
            const int count = arguments.at(3).toInt();
            for (int i = 0; i < count; ++i)
                store.Set(arguments.at(2) + QString::number(i), QStringLiteral("value-%1").arg(i));
            co_return 0;
        }
    } catch (const platform::Error& e) {
        co_return Fail(e.TechnicalText());
    }
    co_return Fail(QStringLiteral("unknown command: %1").arg(arguments.join(QLatin1Char(' '))));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int code = 1;
    QTimer::singleShot(0, &app, [&] {
        [](int& result, QStringList arguments) -> QCoro::Task<void> {
            result = co_await Run(std::move(arguments));
            QCoreApplication::exit(0);
        }(code, app.arguments().mid(1));
    });
    app.exec();
    return code;
}
