#pragma once
// Hands the analysis panels the backend the AI settings ask for: the command-line tool for
// provider 0, the Messages API for any other value. Both backends are made with the selector
// and live as long as it; each validates settings and request itself.

#include "loupe/ai/analysis_backend.h"
#include "loupe/loupe_export.h"

#include <memory>

namespace loupe {

class LOUPE_EXPORT IAnalysisBackendSelector {
public:
    virtual ~IAnalysisBackendSelector() = default;
    virtual std::shared_ptr<IAnalysisBackend> Select(const AiSettings& settings) const = 0;
};

class LOUPE_EXPORT AnalysisBackendSelector : public IAnalysisBackendSelector {
public:
    // A null API backend becomes the default chain (the secret store at its default path, the
    // credential provider, the client factory, the Anthropic backend); a null tool backend a
    // CommandLineAnalysisBackend with its default locator and runner.
    explicit AnalysisBackendSelector(
        std::shared_ptr<IAnalysisBackend> anthropic = nullptr, std::shared_ptr<IAnalysisBackend> commandLine = nullptr);

    std::shared_ptr<IAnalysisBackend> Select(const AiSettings& settings) const override;

private:
    std::shared_ptr<IAnalysisBackend> m_anthropic;
    std::shared_ptr<IAnalysisBackend> m_commandLine;
};

} // namespace loupe
