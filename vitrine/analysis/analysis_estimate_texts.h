#pragma once
// The four lines the request cards of both analysis panels show about a prepared request: its
// size, what answer it expects, whether the output limit suffices (shown last, coloured by
// PreparedAnalysisRequest::MaxTokensSufficient) and what it may cost; all translated.

#include "loupe/analysis/source_analysis_preparation.h"
#include "vitrine/vitrine_export.h"

#include <QLocale>
#include <QString>

namespace vitrine {

struct VITRINE_EXPORT AnalysisEstimateTexts {
    QString size;
    QString details;
    QString limit;
    QString cost;

    static AnalysisEstimateTexts Of(const loupe::PreparedAnalysisRequest& request, const QLocale& locale = QLocale());
};

} // namespace vitrine
