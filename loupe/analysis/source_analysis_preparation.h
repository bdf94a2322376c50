#pragma once
// What a request will cost before it is sent: its lines and input tokens (counted by the service
// or estimated from the prompt), the output to expect, whether the configured output limit
// suffices, and a price for the models whose prices are known.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/analysis_request.h"
#include "loupe/loupe_export.h"

#include "platform/decimal.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace loupe {

// Prices of one million tokens, in the service's billing currency (US dollars).
class LOUPE_EXPORT ModelPrice {
public:
    ModelPrice(platform::Decimal input, platform::Decimal output);

    const platform::Decimal& Input() const { return m_input; }
    const platform::Decimal& Output() const { return m_output; }

    bool operator==(const ModelPrice&) const = default;

private:
    platform::Decimal m_input;
    platform::Decimal m_output;
};

class LOUPE_EXPORT ModelPriceTable {
public:
    // The identifier is trimmed and compared ignoring case; false for a null one and for a model
    // without a price.
    static bool TryGet(const QString& modelId, ModelPrice& price);
    // The 16-character model that is priced but not in the known-model list.
    static const QString& ExtraPricedModelId();
};

class LOUPE_EXPORT PreparedAnalysisRequest {
public:
    PreparedAnalysisRequest(qint64 inputTokens, bool inputTokensCounted, qint32 estimatedOutputTokens,
        qint32 recommendedMaxTokens, qint32 configuredMaxTokens, QString model, qint32 lineCount,
        bool usesCommandLineTool);

    qint64 InputTokens() const { return m_inputTokens; }
    // InputTokens came from the service's count, not from the estimate.
    bool InputTokensCounted() const { return m_inputTokensCounted; }
    qint32 EstimatedOutputTokens() const { return m_estimatedOutputTokens; }
    // 0 for the command-line tool.
    qint32 RecommendedMaxTokens() const { return m_recommendedMaxTokens; }
    qint32 ConfiguredMaxTokens() const { return m_configuredMaxTokens; }
    const QString& Model() const { return m_model; }
    qint32 LineCount() const { return m_lineCount; }
    bool UsesCommandLineTool() const { return m_usesCommandLineTool; }

    bool MaxTokensSufficient() const;
    // Absent for the command-line tool and for a model without a price.
    std::optional<platform::Decimal> EstimatedCost() const;

    // Display texts, with the numbers of the given culture.
    QString SizeText(const QLocale& locale = QLocale()) const;
    QString DetailsText(const QLocale& locale = QLocale()) const;
    QString MaxTokensText(const QLocale& locale = QLocale()) const;
    QString CostText(const QLocale& locale = QLocale()) const;

    bool operator==(const PreparedAnalysisRequest&) const = default;

private:
    qint64 m_inputTokens;
    bool m_inputTokensCounted;
    qint32 m_estimatedOutputTokens;
    qint32 m_recommendedMaxTokens;
    qint32 m_configuredMaxTokens;
    QString m_model;
    qint32 m_lineCount;
    bool m_usesCommandLineTool;
};

class LOUPE_EXPORT SourceAnalysisPreparation {
public:
    // countedInputTokens: the service's count when the panel has one. Without it the input is
    // the prompt's length / 3.5; the output is 16 x lines + 2000.
    static PreparedAnalysisRequest Prepare(const SourceAnalysisRequest& request, const AiSettings& settings,
        std::optional<qint64> countedInputTokens = std::nullopt);
};

} // namespace loupe
