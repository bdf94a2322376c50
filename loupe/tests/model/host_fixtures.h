#pragma once
// A recording host channel for the tests of the catalogue reader, the member reader, the host
// checks and the workspace operations: it answers commands by rules and queries by their work
// file, and keeps every call in order.

#include "loupe/model/host_channel.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

namespace fixtures {

class RecordingChannel : public loupe::IHostChannel {
public:
    struct Rule {
        QString contains;
        loupe::HostCommandResult result;
    };

    QString user = QStringLiteral("TESTUSR");
    // Every call: the command text as given, or QUERY and the template's work file.
    QStringList calls;
    QList<loupe::HostQueryTemplate> queries;
    QList<platform::CancellationToken> tokens;
    // The first rule whose text occurs in a command answers it; a command no rule matches
    // succeeds.
    QList<Rule> rules;
    // Query rows by work file; a work file in refused raises HostChannelException.
    QMap<QString, loupe::HostQueryRows> rows;
    QSet<QString> refused;
    // Runs before every call is answered, with its number from 0; may throw.
    std::function<void(int call)> beforeAnswer;
    bool disposed = false;

    static loupe::HostCommandResult Refused(const QString& id)
    {
        return loupe::HostCommandResult(false, id, QStringLiteral("550 ") + id + QStringLiteral(": refused"));
    }
    void Refuse(const QString& contains, const QString& id) { rules.append({contains, Refused(id)}); }

    QString UserProfile() const override { return user; }
    platform::LocalizedMessage DisplayText() const override
    {
        return platform::LocalizedMessage::Create(QStringLiteral("Test.Channel"));
    }

    QCoro::Task<loupe::HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) override
    {
        if (command.isNull())
            throw platform::ArgumentNullError(QStringLiteral("command"));
        calls.append(command);
        tokens.append(token);
        if (beforeAnswer)
            beforeAnswer(int(calls.size() - 1));
        for (const Rule& rule : std::as_const(rules)) {
            if (command.contains(rule.contains))
                co_return rule.result;
        }
        co_return loupe::HostCommandResult(true, QString(), QStringLiteral("250 ") + command);
    }

    QCoro::Task<loupe::HostQueryRows> RunQueryAsync(
        loupe::HostQueryTemplate query, platform::CancellationToken token) override
    {
        calls.append(QStringLiteral("QUERY ") + query.Table());
        queries.append(query);
        tokens.append(token);
        if (beforeAnswer)
            beforeAnswer(int(calls.size() - 1));
        if (refused.contains(query.Table()))
            throw loupe::HostChannelException(
                platform::LocalizedMessage::Create(QStringLiteral("Test.Refused"), {query.Table()}),
                QStringLiteral("refused: ") + query.Table());
        co_return rows.value(query.Table());
    }

    QCoro::Task<void> DisposeAsync() override
    {
        disposed = true;
        co_return;
    }

    // The calls that were commands, without the queries.
    QStringList Commands() const
    {
        QStringList commands;
        for (const QString& call : calls) {
            if (!call.startsWith(QLatin1String("QUERY ")))
                commands.append(call);
        }
        return commands;
    }
};

} // namespace fixtures
