// A stand-in for the AI command-line tool, installed by tests under the tool's name in a folder
// of their own (fake_tool.h). It reads what to do from aitool.json beside it and appends what
// it saw to aitool-runs.jsonl there: its arguments, working folder and the folder's entries,
// whether the API-key and auth-token variables reached it, its standard input's text and
// SHA-256. A run other than "--version" that lacks the arguments switching tools, outside
// configuration and persistence off exits 9.
//
// Modes (aitool.json "mode"): ok (the default), error-flag, answer-exit-1, plain-text, empty,
// null, blank-result, no-usage, sleep, grandchild, stderr-flood. "result", "stdout", "stderr",
// "exit" and "version" replace the texts and the exit code a mode uses; "results", a list of
// result texts, gives each run its own in order (past the last, the last again).

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace {

QByteArray ReadAllStandardInput()
{
    QByteArray input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            break;
        input.append(buffer, n);
    }
    return input;
}

void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

bool HasToolsOff(const QStringList& arguments)
{
    const qsizetype tools = arguments.indexOf(QStringLiteral("--tools"));
    return tools >= 0 && tools + 1 < arguments.size() && arguments[tools + 1].isEmpty()
        && arguments.contains(QStringLiteral("--strict-mcp-config"))
        && arguments.contains(QStringLiteral("--no-session-persistence"));
}

QByteArray ResultJson(const QJsonObject& config, bool isError, const QString& defaultSubtype, bool usage)
{
    const QString result = config.value("result").toString(
        QStringLiteral("{\"summary\": \"Fine.\", \"issueList\": [], \"recommendedSteps\": \"\"}"));
    QJsonObject object{{"type", "result"}, {"subtype", config.value("subtype").toString(defaultSubtype)},
        {"is_error", isError}, {"result", result}, {"total_cost_usd", 0.0123}};
    if (usage)
        object.insert("usage", QJsonObject{{"input_tokens", 1200}, {"output_tokens", 340}});
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Beside the name we were started under, not the file a link points to.
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCoreApplication app(argc, argv);

    QJsonObject config;
    QFile configFile(folder + QStringLiteral("/aitool.json"));
    if (configFile.open(QIODevice::ReadOnly))
        config = QJsonDocument::fromJson(configFile.readAll()).object();
    const QString mode = config.value("mode").toString(QStringLiteral("ok"));
    const bool versionProbe = arguments == QStringList{QStringLiteral("--version")};

    if (mode == QLatin1String("stderr-flood"))
        WriteAll(STDERR_FILENO, QByteArray(200 * 1024, 'e'));
    const QByteArray input = ReadAllStandardInput();

    QJsonObject record{{"argv", QJsonArray::fromStringList(arguments)}, {"cwd", QDir::currentPath()},
        {"cwdEntries",
            QJsonArray::fromStringList(
                QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))},
        {"apiKey", qEnvironmentVariableIsSet("ANTHROPIC_API_KEY")},
        {"authToken", qEnvironmentVariableIsSet("ANTHROPIC_AUTH_TOKEN")},
        {"stdinSha256", QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex())},
        {"stdinBytes", input.size()}, {"stdin", QString::fromUtf8(input)}, {"pid", static_cast<qint64>(::getpid())}};
    pid_t grandchild = 0;
    if (mode == QLatin1String("grandchild")) {
        grandchild = ::fork();
        if (grandchild == 0) {
            ::sleep(120);
            ::_exit(0);
        }
        record.insert("grandchild", static_cast<qint64>(grandchild));
    }
    QFile runs(folder + QStringLiteral("/aitool-runs.jsonl"));
    if (config.contains("results")) {
        qint64 earlier = 0;
        if (runs.open(QIODevice::ReadOnly)) {
            earlier = runs.readAll().count('\n');
            runs.close();
        }
        const QJsonArray results = config.value("results").toArray();
        if (!results.isEmpty())
            config.insert("result", results.at(int(std::min<qint64>(earlier, results.size() - 1))));
    }
    if (runs.open(QIODevice::Append)) {
        runs.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n");
        runs.close();
    }

    if (versionProbe) {
        WriteAll(STDOUT_FILENO, config.value("version").toString(QStringLiteral("1.2.3 (fake)\n")).toUtf8());
        return config.value("versionExit").toInt(0);
    }
    if (!HasToolsOff(arguments)) {
        WriteAll(STDERR_FILENO, "aitool: a run without its tools switched off\n");
        return 9;
    }
    if (mode == QLatin1String("sleep") || mode == QLatin1String("grandchild")) {
        WriteAll(STDOUT_FILENO, "partial output\n");
        ::sleep(120);
    }

    const int exitCode = config.value("exit").toInt(0);
    WriteAll(STDERR_FILENO, config.value("stderr").toString().toUtf8());
    if (config.contains("stdout")) {
        WriteAll(STDOUT_FILENO, config.value("stdout").toString().toUtf8());
        return exitCode;
    }
    if (mode == QLatin1String("error-flag"))
        WriteAll(STDOUT_FILENO, ResultJson(config, true, QStringLiteral("error_during_execution"), true));
    else if (mode == QLatin1String("answer-exit-1"))
        WriteAll(STDOUT_FILENO, ResultJson(config, false, QStringLiteral("success"), true));
    else if (mode == QLatin1String("plain-text"))
        WriteAll(STDOUT_FILENO, "Error: the request could not be completed\n");
    else if (mode == QLatin1String("empty"))
        ;
    else if (mode == QLatin1String("null"))
        WriteAll(STDOUT_FILENO, "null\n");
    else if (mode == QLatin1String("blank-result"))
        WriteAll(
            STDOUT_FILENO, "{\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,\"result\":\"   \"}\n");
    else
        WriteAll(
            STDOUT_FILENO, ResultJson(config, false, QStringLiteral("success"), mode != QLatin1String("no-usage")));

    if (mode == QLatin1String("answer-exit-1"))
        return 1;
    if (mode == QLatin1String("plain-text"))
        return config.value("exit").toInt(2);
    return exitCode;
}
