#pragma once
// The outcome of one generation: the issues that stopped it, or the members in the order
// display file, program, companion; and the context the members were built from.

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_records.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>

#include <memory>
#include <optional>

namespace loupe {

class LOUPE_EXPORT GenerationResult {
public:
    GenerationResult() = default;
    GenerationResult(QList<platform::LocalizedMessage> issues, QList<GeneratedMember> members,
        std::shared_ptr<const GenerationContext> context);

    const QList<platform::LocalizedMessage>& Issues() const { return m_issues; }
    const QList<GeneratedMember>& Members() const { return m_members; }
    // None when the request itself was refused.
    const std::shared_ptr<const GenerationContext>& Context() const { return m_context; }

    bool Succeeded() const { return m_issues.isEmpty(); }
    platform::LocalizedMessage FirstIssue() const;
    std::optional<GeneratedMember> MemberOfKind(GeneratedMemberKind kind) const;
    std::optional<GeneratedMember> DisplayFileMember() const { return MemberOfKind(GeneratedMemberKind::DisplayFile); }
    std::optional<GeneratedMember> ProgramMember() const { return MemberOfKind(GeneratedMemberKind::Program); }
    std::optional<GeneratedMember> CompanionMember() const { return MemberOfKind(GeneratedMemberKind::Companion); }

    // The context compares by identity.
    bool operator==(const GenerationResult&) const = default;
    QString ToString() const;

private:
    QList<platform::LocalizedMessage> m_issues;
    QList<GeneratedMember> m_members;
    std::shared_ptr<const GenerationContext> m_context;
};

} // namespace loupe
