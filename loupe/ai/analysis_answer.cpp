/*
 * Holds the findings of one analysis and derives the short texts and counts shown for them. The
 * constructors store what they get without checking it, so odd values such as a line below 1 are
 * dealt with when a text is made. The member functions for the severity label and the findings
 * summary pass on to static overloads, which keeps the wording in one place for callers that have
 * only a severity or a count.
 */
#include "loupe/ai/analysis_answer.h"

#include <algorithm>

namespace loupe {

AnalysisFinding::AnalysisFinding(AnalysisSeverity severity, qint32 line, QString title, QString description,
    QString rationale, QString fix, QString member)
    : m_severity(severity)
    , m_line(line)
    , m_title(std::move(title))
    , m_description(std::move(description))
    , m_rationale(std::move(rationale))
    , m_fix(std::move(fix))
    , m_member(std::move(member))
{
}

QString AnalysisFinding::SeverityLabel() const
{
    return SeverityLabel(m_severity);
}

// There is no default case, so a compiler can warn when an enumerator is added here without a
// label. Low and any value outside the enumeration both leave the switch and read "info".
QString AnalysisFinding::SeverityLabel(AnalysisSeverity severity)
{
    switch (severity) {
    case AnalysisSeverity::High:
        return QStringLiteral("serious");
    case AnalysisSeverity::Medium:
        return QStringLiteral("major");
    case AnalysisSeverity::Low:
        break;
    }
    return QStringLiteral("info");
}

QString AnalysisFinding::LocationText() const
{
    if (m_member.isEmpty())
        return m_line < 1 ? QString() : QStringLiteral("Line #") + QString::number(m_line);
    if (m_line < 1)
        return m_member;
    return m_member + QStringLiteral(" at line ") + QString::number(m_line);
}

// The severity is printed as its number, so High shows as 2. Title and member go in through one
// two-argument arg() call, so a title that contains %4 is not taken for the member's placeholder.
QString AnalysisFinding::ToString() const
{
    return QStringLiteral("AnalysisFinding { Severity = %1, Line = %2, Title = %3, Member = %4 }")
        .arg(qint32(m_severity))
        .arg(m_line)
        .arg(m_title, m_member);
}

AnalysisAnswer::AnalysisAnswer(QString summary, QList<AnalysisFinding> findings, QString recommendations,
    qint64 inputTokens, qint64 outputTokens, QString model)
    : m_summary(std::move(summary))
    , m_findings(std::move(findings))
    , m_recommendations(std::move(recommendations))
    , m_inputTokens(inputTokens)
    , m_outputTokens(outputTokens)
    , m_model(std::move(model))
{
}

// Looks at the whole list, so the count does not depend on the findings being sorted.
qint32 AnalysisAnswer::HighSeverityCount() const
{
    return qint32(std::count_if(m_findings.begin(), m_findings.end(),
        [](const AnalysisFinding& f) { return f.Severity() == AnalysisSeverity::High; }));
}

// Medium and Low together: 5 findings with 2 High ones give 3.
qint32 AnalysisAnswer::OtherCount() const
{
    return qint32(m_findings.size()) - HighSeverityCount();
}

QString AnalysisAnswer::FindingsSummary() const
{
    return FindingsSummary(m_findings.size());
}

QString AnalysisAnswer::FindingsSummary(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No issue found");
    if (count == 1)
        return QStringLiteral("One finding");
    return QString::number(count) + QStringLiteral(" finding(s)");
}

QString AnalysisAnswer::ToString() const
{
    return QStringLiteral("AnalysisAnswer { Summary = %1, Findings = %2, InputTokens = %3, OutputTokens = %4, "
                          "Model = %5 }")
        .arg(m_summary)
        .arg(m_findings.size())
        .arg(m_inputTokens)
        .arg(m_outputTokens)
        .arg(m_model);
}

} // namespace loupe
