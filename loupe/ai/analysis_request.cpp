/*
 * Carries the data of one analysis and decides whether it may be sent. Both constructors take
 * their arguments by value and move them into the members, so a finished record shares no mutable
 * state with its caller. Validate stops at the first problem it meets, and an empty message means
 * there is none. The two ToString methods give counts in place of the source lines.
 */
#include "loupe/ai/analysis_request.h"

#include "loupe/analysis/object_name_rules.h"

#include "platform/text.h"

namespace loupe {

AnalysisSourceMember::AnalysisSourceMember(QualifiedObjectName member, QStringList lines, QString note)
    : m_member(std::move(member))
    , m_lines(std::move(lines))
    , m_note(std::move(note))
{
}

QString AnalysisSourceMember::ToString() const
{
    return QStringLiteral("AnalysisSourceMember { Member = %1, Lines = %2, Note = %3 }")
        .arg(m_member.Format())
        .arg(m_lines.size())
        .arg(m_note);
}

// The kind is no parameter here: a new request has AnalysisKind::SourceMember until WithKind
// returns a copy with another one.
SourceAnalysisRequest::SourceAnalysisRequest(QualifiedObjectName member, QualifiedObjectName relatedObject,
    QString instructions, QString background, QStringList lines, QString focus, QString constraints,
    QList<AnalysisSourceMember> relatedMembers, QStringList remarks)
    : m_member(std::move(member))
    , m_relatedObject(std::move(relatedObject))
    , m_instructions(std::move(instructions))
    , m_background(std::move(background))
    , m_lines(std::move(lines))
    , m_focus(std::move(focus))
    , m_constraints(std::move(constraints))
    , m_relatedMembers(std::move(relatedMembers))
    , m_remarks(std::move(remarks))
{
}

platform::LocalizedMessage SourceAnalysisRequest::Validate() const
{
    if (m_lines.isEmpty())
        return platform::LocalizedMessage::Create(QStringLiteral("Analysis.NoSourceLines"));
    // Instructions of nothing but spaces or line breaks count as missing, just like empty or null
    // ones.
    if (platform::IsNullOrWhiteSpace(m_instructions))
        return platform::LocalizedMessage::Create(QStringLiteral("Analysis.InstructionsMissing"));
    return ObjectNameRules::ValidateQualifiedName(m_member, m_relatedObject);
}

qint32 SourceAnalysisRequest::TotalLineCount() const
{
    // Summed in qsizetype and narrowed once at the end: 120 own lines with related members of 30
    // and 50 give 200.
    qsizetype count = m_lines.size();
    for (const AnalysisSourceMember& related : m_relatedMembers)
        count += related.Lines().size();
    return qint32(count);
}

QString SourceAnalysisRequest::ToString() const
{
    return QStringLiteral("SourceAnalysisRequest { Member = %1, RelatedObject = %2, Instructions = %3, Lines = %4, "
                          "RelatedMembers = %5, Remarks = %6, Kind = %7 }")
        .arg(m_member.Format(), m_relatedObject.Format(), m_instructions)
        .arg(m_lines.size())
        .arg(m_relatedMembers.size())
        .arg(m_remarks.size())
        .arg(qint32(m_kind));
}

} // namespace loupe
