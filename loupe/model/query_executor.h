#pragma once
// Reads the source lines of one member on the host. SQL cannot name a member, so the executor
// creates a work alias over it in QTEMP, reads the alias with the member template and drops the
// alias again: after the read, whatever happened, and without the caller's cancellation. A
// drop that fails is logged; the read's own outcome stands. The first drop of the next read
// removes an alias that a failed drop left.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"
#include "platform/localized_message.h"

#include <QStringList>

#include <optional>
#include <tuple>

namespace loupe {

class LOUPE_EXPORT MemberLinesResult {
public:
    MemberLinesResult() = default;
    MemberLinesResult(QStringList lines, std::optional<platform::LocalizedMessage> error, QString detail);

    // In sequence order; empty on failure.
    const QStringList& Lines() const { return m_lines; }
    // What failed; none on success.
    const std::optional<platform::LocalizedMessage>& Error() const { return m_error; }
    // The host's transcript or the channel's detail of a failure; empty on success.
    const QString& Detail() const { return m_detail; }
    bool Succeeded() const { return !m_error.has_value(); }

    // clang-format off
    MemberLinesResult WithLines(QStringList v) const { auto c = *this; c.m_lines = std::move(v); return c; }
    MemberLinesResult WithError(std::optional<platform::LocalizedMessage> v) const { auto c = *this; c.m_error = std::move(v); return c; }
    MemberLinesResult WithDetail(QString v) const { auto c = *this; c.m_detail = std::move(v); return c; }
    // clang-format on
    auto Deconstruct() const { return std::make_tuple(m_lines, m_error, m_detail); }

    bool operator==(const MemberLinesResult&) const = default;

private:
    QStringList m_lines;
    std::optional<platform::LocalizedMessage> m_error;
    QString m_detail = QStringLiteral("");
};

class LOUPE_EXPORT QueryExecutor {
public:
    static constexpr const char* MemberUnreachableKey = "Model.Member.Unreachable"; // {0} LIB/FILE(MEMBER)
    static constexpr const char* MemberEmptyKey = "Model.Member.Empty";             // {0} member

    // The channel is the caller's; a null one is an ArgumentNullError.
    explicit QueryExecutor(IHostChannel* channel);

    // The names as the user gave them: checked (HostTextError before anything is sent), and
    // trimmed and upper-cased where they enter SQL; messages show them as given.
    QCoro::Task<MemberLinesResult> RunAsync(
        QString library, QString file, QString member, platform::CancellationToken token);
    // The statement inside RUNSQL, as a host command.
    QCoro::Task<HostCommandResult> RunStatementAsync(QString statement, platform::CancellationToken token);

private:
    QCoro::Task<void> DropAliasAsync();

    IHostChannel* m_channel;
};

} // namespace loupe
