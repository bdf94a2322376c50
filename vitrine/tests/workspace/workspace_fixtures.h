#pragma once
// What the workspace tests share: a host access provider whose channels are one recording
// channel of the model's tests (commands answered by rules, queries by their work file), a
// settings file of the test's own, a terminal session view model (connected through the
// loopback TN5250 host where a test needs it) and a few host tables.

#include "loupe/tests/model/host_fixtures.h"
#include "loupe/tests/model/model_fixtures.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace workspacetest {

inline QString Text(const char* key)
{
    return vitrine::ViewModelBase::Text(QString::fromLatin1(key));
}

template <typename... Args>
QString Format(const char* key, Args&&... arguments)
{
    return vitrine::ViewModelBase::FormatText(QString::fromLatin1(key), std::forward<Args>(arguments)...);
}

// A channel handed out by the fake provider: everything goes to the test's recording channel.
class SharedChannel : public loupe::IHostChannel {
public:
    SharedChannel(std::shared_ptr<fixtures::RecordingChannel> inner, int& disposals)
        : m_inner(std::move(inner))
        , m_disposals(disposals)
    {
    }
    QString UserProfile() const override { return m_inner->UserProfile(); }
    platform::LocalizedMessage DisplayText() const override { return m_inner->DisplayText(); }
    QCoro::Task<loupe::HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) override
    {
        return m_inner->RunCommandAsync(std::move(command), std::move(token));
    }
    QCoro::Task<loupe::HostQueryRows> RunQueryAsync(
        loupe::HostQueryTemplate query, platform::CancellationToken token) override
    {
        return m_inner->RunQueryAsync(std::move(query), std::move(token));
    }
    QCoro::Task<void> DisposeAsync() override
    {
        ++m_disposals;
        co_return;
    }

private:
    std::shared_ptr<fixtures::RecordingChannel> m_inner;
    int& m_disposals;
};

class FakeHostAccess : public vitrine::IHostAccessProvider {
public:
    std::shared_ptr<fixtures::RecordingChannel> channel = std::make_shared<fixtures::RecordingChannel>();
    bool dataConnection = false;
    // Throws instead of handing out a channel when set.
    std::function<void()> failOpen;
    int opened = 0;
    int disposed = 0;
    QStringList users;
    QStringList passwords;

    bool IsDataConnectionAvailable() const override { return dataConnection; }
    bool ServesWithoutLogin(vitrine::HostAccessNeed) const override { return dataConnection; }
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> GetHostChannelAsync(
        QString user, QString password, vitrine::HostAccessNeed, platform::CancellationToken) override
    {
        ++opened;
        users.append(user);
        passwords.append(password);
        if (failOpen)
            failOpen();
        std::unique_ptr<loupe::IHostChannel> made = std::make_unique<SharedChannel>(channel, disposed);
        co_return made;
    }
};

// A table of the host's catalogue with fields of one character type; the first is its key.
inline loupe::TableDefinition HostTable(const QString& name, const QStringList& fields)
{
    QList<loupe::FieldDefinition> definitions;
    for (const QString& field : fields)
        definitions.append(
            loupe::FieldDefinition(field, QStringLiteral("A"), 10, 0, QString(), int(definitions.size() + 1)));
    return loupe::TableDefinition(name, name + QStringLiteral(" table"), definitions, QStringList{fields.first()},
        QList<QStringList>{{fields.first()}});
}

// A workspace over a disconnected session, the fake provider and a settings file of its own.
class WorkspaceFixture : public ::testing::Test {
protected:
    QString SettingsPath() const { return m_folder.filePath(QStringLiteral("settings.json")); }

    std::shared_ptr<vitrine::SettingsService> Settings()
    {
        return std::make_shared<vitrine::SettingsService>(std::make_shared<keel::SettingsStore>(SettingsPath()));
    }

    vitrine::DataModelWorkspaceViewModel& Make()
    {
        m_vm.reset();
        m_vm = std::make_unique<vitrine::DataModelWorkspaceViewModel>(&m_session, m_access, Settings());
        return *m_vm;
    }

    // Adds host tables to the list and, for those named, nodes to the diagram.
    vitrine::TableListItem* HostItem(vitrine::DataModelWorkspaceViewModel& vm, const loupe::TableDefinition& table)
    {
        auto* item = new vitrine::TableListItem(table);
        vm.HostTables()->Append(item);
        return item;
    }
    loupe::TableNodePtr AddTable(vitrine::DataModelWorkspaceViewModel& vm, const loupe::TableDefinition& table)
    {
        vm.AddTable(HostItem(vm, table));
        return vm.Tables().last();
    }

    QTemporaryDir m_folder;
    vitrine::TerminalSessionViewModel m_session;
    std::shared_ptr<FakeHostAccess> m_access = std::make_shared<FakeHostAccess>();
    std::unique_ptr<vitrine::DataModelWorkspaceViewModel> m_vm;
};

} // namespace workspacetest
