#pragma once
// What an AI backend gives back: the parsed answer with its findings (AnalysisAnswer), and the
// raw outcome of one model call (ModelReply). Value records.
//
// The answer parser (ai_answer_parser.h) makes an AnalysisAnswer with token counts 0 and no
// model; each backend sets those on a copy. The panels show it and the Word export writes it.

#include "loupe/loupe_export.h"
#include <QList>
#include <QString>

namespace loupe {

// 0 is also every severity word the parser does not know.
enum class AnalysisSeverity : qint32 {
    Low = 0,
    Medium = 1,
    High = 2,
};

class LOUPE_EXPORT AnalysisFinding {
public:
    AnalysisFinding(AnalysisSeverity severity, qint32 line, QString title, QString description, QString rationale,
        QString fix, QString member);

    AnalysisSeverity Severity() const { return m_severity; }
    // One-based line in the member; 0 or less means none.
    qint32 Line() const { return m_line; }
    const QString& Title() const { return m_title; }
    const QString& Description() const { return m_description; }
    // Why it matters.
    const QString& Rationale() const { return m_rationale; }
    // What to change.
    const QString& Fix() const { return m_fix; }
    // The member the finding refers to, as the model wrote it.
    const QString& Member() const { return m_member; }

    // "serious", "major" or "info": the same words the prompt asks for.
    QString SeverityLabel() const;
    static QString SeverityLabel(AnalysisSeverity severity);
    // "Line #12", "ORDENT at line 12", "ORDENT" or empty.
    QString LocationText() const;

    bool operator==(const AnalysisFinding&) const = default;
    QString ToString() const;

private:
    AnalysisSeverity m_severity;
    qint32 m_line;
    QString m_title;
    QString m_description;
    QString m_rationale;
    QString m_fix;
    QString m_member;
};

class LOUPE_EXPORT AnalysisAnswer {
public:
    AnalysisAnswer(QString summary, QList<AnalysisFinding> findings, QString recommendations, qint64 inputTokens = 0,
        qint64 outputTokens = 0, QString model = {});

    const QString& Summary() const { return m_summary; }
    // Most severe first, by line within one severity.
    const QList<AnalysisFinding>& Findings() const { return m_findings; }
    // The answer's closing text; empty when the model gave none.
    const QString& Recommendations() const { return m_recommendations; }
    // Reported for the call; 0 when unknown.
    qint64 InputTokens() const { return m_inputTokens; }
    qint64 OutputTokens() const { return m_outputTokens; }
    // Empty until the backend sets it.
    const QString& Model() const { return m_model; }

    // clang-format off
    AnalysisAnswer WithInputTokens(qint64 v) const { auto c = *this; c.m_inputTokens = v; return c; }
    AnalysisAnswer WithOutputTokens(qint64 v) const { auto c = *this; c.m_outputTokens = v; return c; }
    AnalysisAnswer WithModel(QString v) const { auto c = *this; c.m_model = std::move(v); return c; }
    // clang-format on

    qint32 HighSeverityCount() const;
    qint32 OtherCount() const;
    // "No issue found", "One finding" or "N finding(s)".
    QString FindingsSummary() const;
    static QString FindingsSummary(qsizetype count);

    bool operator==(const AnalysisAnswer&) const = default;
    QString ToString() const;

private:
    QString m_summary;
    QList<AnalysisFinding> m_findings;
    QString m_recommendations;
    qint64 m_inputTokens = 0;
    qint64 m_outputTokens = 0;
    QString m_model;
};

// The outcome of one model call.
struct ModelReply {
    // Trimmed.
    QString Text;
    // The service stopped at the token limit.
    bool Truncated = false;
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;

    bool operator==(const ModelReply&) const = default;
};

} // namespace loupe
