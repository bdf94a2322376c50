#pragma once
// The JSON result object the AI command-line tool writes to standard output when it runs with
// "--output-format json", as we read it (member names ignore letter case; other members are
// ignored), and the reply made of it.
//
//   {"type": "result", "subtype": "success", "is_error": false, "result": "<answer>",
//    "total_cost_usd": 0.0123, "usage": {"input_tokens": 1200, "output_tokens": 340}}

#include "loupe/loupe_export.h"

#include <QString>

#include <optional>

namespace loupe {

struct LOUPE_EXPORT ToolOutputJson {
    static constexpr const char* IsError = "is_error";
    static constexpr const char* Subtype = "subtype";
    static constexpr const char* Result = "result";
    static constexpr const char* Cost = "total_cost_usd";
    static constexpr const char* Usage = "usage";
    static constexpr const char* InputTokens = "input_tokens";
    static constexpr const char* OutputTokens = "output_tokens";
};

class LOUPE_EXPORT ToolUsageDto {
public:
    ToolUsageDto(qint64 inputTokens = 0, qint64 outputTokens = 0)
        : m_inputTokens(inputTokens)
        , m_outputTokens(outputTokens)
    {
    }
    qint64 InputTokens() const { return m_inputTokens; }
    qint64 OutputTokens() const { return m_outputTokens; }
    bool operator==(const ToolUsageDto&) const = default;

private:
    qint64 m_inputTokens;
    qint64 m_outputTokens;
};

class LOUPE_EXPORT ToolResultDto {
public:
    ToolResultDto(bool isError, std::optional<QString> subtype, std::optional<QString> result,
        std::optional<double> cost, std::optional<ToolUsageDto> usage)
        : m_isError(isError)
        , m_subtype(std::move(subtype))
        , m_result(std::move(result))
        , m_cost(cost)
        , m_usage(usage)
    {
    }
    // False when missing.
    bool IsError() const { return m_isError; }
    const std::optional<QString>& Subtype() const { return m_subtype; }
    const std::optional<QString>& Result() const { return m_result; }
    // Kept as the tool reports it; nothing uses it.
    const std::optional<double>& Cost() const { return m_cost; }
    const std::optional<ToolUsageDto>& Usage() const { return m_usage; }
    bool operator==(const ToolResultDto&) const = default;

    // None for the JSON null; a FormatError for text that is not strict JSON of this shape.
    static std::optional<ToolResultDto> Parse(const QString& text);

private:
    bool m_isError;
    std::optional<QString> m_subtype;
    std::optional<QString> m_result;
    std::optional<double> m_cost;
    std::optional<ToolUsageDto> m_usage;
};

struct LOUPE_EXPORT ToolReply {
    // Trimmed.
    QString Text;
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;
    bool operator==(const ToolReply&) const = default;
};

} // namespace loupe
