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
    for (const GeneratedMember& member : m_members) {
        if (member.Kind() == kind)
            return member;
    }
    return std::nullopt;
}

} // namespace loupe
