/*
 * Holds what a generation leaves behind and answers queries on it. Success rests on the issue list
 * alone: with no issues FirstIssue gives the empty message, whatever members are held.
 */
#include "loupe/generation/generation_result.h"

namespace loupe {

GenerationResult::GenerationResult(QList<platform::LocalizedMessage> issues, QList<GeneratedMember> members,
    std::shared_ptr<const GenerationContext> context)
    : m_issues(std::move(issues))
    , m_members(std::move(members))
    , m_context(std::move(context))
{
}

platform::LocalizedMessage GenerationResult::FirstIssue() const
{
    return m_issues.isEmpty() ? platform::LocalizedMessage::Empty() : m_issues.first();
}

std::optional<GeneratedMember> GenerationResult::MemberOfKind(GeneratedMemberKind kind) const
{
    // Returns a copy of the first match. No value means that no member of this kind is held, so
    // callers must test the result before using it.
    for (const GeneratedMember& member : m_members) {
        if (member.Kind() == kind)
            return member;
    }
    return std::nullopt;
}

QString GenerationResult::ToString() const
{
    QStringList issues;
    for (const platform::LocalizedMessage& issue : m_issues)
        issues.append(issue.ToString());
    QStringList members;
    for (const GeneratedMember& member : m_members)
        members.append(member.ToString());
    // The context is shown only as set or none, not by its content.
    return QStringLiteral("GenerationResult { Issues = [%1], Members = [%2], Context = %3, Succeeded = %4 }")
        .arg(issues.join(QStringLiteral(", ")), members.join(QStringLiteral(", ")),
            m_context ? QStringLiteral("set") : QStringLiteral("none"),
            Succeeded() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace loupe
