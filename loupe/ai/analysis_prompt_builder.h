#pragma once
// The one user prompt both AI backends send for an analysis request: fixed instructions, the
// request's texts, the numbered lines of the member and of every related member, and the
// rules and the JSON layout that AiAnswerParser reads back. Pure functions.

#include "loupe/ai/analysis_request.h"
#include "loupe/loupe_export.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT AnalysisPromptBuilder {
public:
    // Code lines the prompt asks the model to keep within.
    static constexpr int SourceColumns = 80;

    static QString Build(const SourceAnalysisRequest& request);
    // The guidance of a COBOL (1) or CL (2) request; empty for any other kind.
    static QString KindGuidance(AnalysisKind kind);
    // One line per source line: its number (from 1, five digits), '|', the line unchanged.
    static void AppendNumberedLines(QString& prompt, const QStringList& lines);
    // 25 x lines + 12000, kept within 16000..64000.
    static qint32 RecommendedMaxTokens(qint32 lineCount);

    // The seventeen lines of the answer layout the prompt shows: one JSON object.
    static const QStringList& AnswerLayout();
};

} // namespace loupe
