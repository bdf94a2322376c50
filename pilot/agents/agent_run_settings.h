#pragma once
// The per-agent choices that govern a run: backend, model, step and row limits, how the final
// answer is treated, how the chat opens and the answer language. An immutable value kept in
// AgentDefinition::RunSettings; readers go through AgentDefinition::EffectiveSettings, which
// gives Default() when a definition has none.

#include "pilot/agents/agent_enums.h"
#include "pilot/pilot_export.h"

#include <QString>

namespace pilot {

class PILOT_EXPORT AgentRunSettings {
public:
    // The primary language of the program's texts; every other code means English.
    static constexpr const char* DefaultLanguage = "es";
    static constexpr qint32 DefaultMaxSteps = 5;
    static constexpr qint32 DefaultMaxRows = 10000;
    static constexpr qint32 DefaultRowsShown = 50;
    static constexpr qint32 DefaultSpareLimit = 60;

    // The ranges the editor keeps the limits in; an imported file is held to them too.
    struct Range {
        qint32 min;
        qint32 max;
        qint32 Clamp(qint32 value) const { return value < min ? min : (value > max ? max : value); }
    };
    static constexpr Range MaxStepsRange{1, 20};
    static constexpr Range MaxRowsRange{1, 100000};
    static constexpr Range RowsShownRange{1, 500};
    // The editor keeps the spare limit here too; Clamped() leaves it, as no run reads it.
    static constexpr Range SpareLimitRange{5, 600};

    explicit AgentRunSettings(AgentModelProvider provider = AgentModelProvider::GlobalSetting,
        AgentModelTier modelTier = AgentModelTier::Standard, qint32 maxSteps = DefaultMaxSteps,
        qint32 maxRows = DefaultMaxRows, qint32 rowsShown = DefaultRowsShown, qint32 spareLimit = DefaultSpareLimit,
        AgentAnswerMode answerMode = AgentAnswerMode::Verified, AgentChatMode chatMode = AgentChatMode::Typing,
        QString language = QString::fromLatin1(DefaultLanguage));

    // One shared instance with every default.
    static const AgentRunSettings& Default();

    AgentModelProvider Provider() const { return m_provider; }
    AgentModelTier ModelTier() const { return m_modelTier; }
    // Statements an agent may run before it must answer.
    qint32 MaxSteps() const { return m_maxSteps; }
    // The row limit of every statement.
    qint32 MaxRows() const { return m_maxRows; }
    // Result rows the model is shown.
    qint32 RowsShown() const { return m_rowsShown; }
    // Shown and edited by the editor only.
    qint32 SpareLimit() const { return m_spareLimit; }
    AgentAnswerMode AnswerMode() const { return m_answerMode; }
    AgentChatMode ChatMode() const { return m_chatMode; }
    // A two-letter code; null when a file stores null.
    const QString& Language() const { return m_language; }

    // clang-format off
    AgentRunSettings WithProvider(AgentModelProvider v) const { auto c = *this; c.m_provider = v; return c; }
    AgentRunSettings WithModelTier(AgentModelTier v) const { auto c = *this; c.m_modelTier = v; return c; }
    AgentRunSettings WithMaxSteps(qint32 v) const { auto c = *this; c.m_maxSteps = v; return c; }
    AgentRunSettings WithMaxRows(qint32 v) const { auto c = *this; c.m_maxRows = v; return c; }
    AgentRunSettings WithRowsShown(qint32 v) const { auto c = *this; c.m_rowsShown = v; return c; }
    AgentRunSettings WithSpareLimit(qint32 v) const { auto c = *this; c.m_spareLimit = v; return c; }
    AgentRunSettings WithAnswerMode(AgentAnswerMode v) const { auto c = *this; c.m_answerMode = v; return c; }
    AgentRunSettings WithChatMode(AgentChatMode v) const { auto c = *this; c.m_chatMode = v; return c; }
    AgentRunSettings WithLanguage(QString v) const { auto c = *this; c.m_language = std::move(v); return c; }
    // clang-format on

    // A copy with MaxSteps, MaxRows and RowsShown held to their ranges.
    AgentRunSettings Clamped() const;

    // Over the nine fields; a null language differs from an empty one.
    bool operator==(const AgentRunSettings& other) const;
    bool operator!=(const AgentRunSettings& other) const { return !(*this == other); }
    QString ToString() const;

private:
    AgentModelProvider m_provider;
    AgentModelTier m_modelTier;
    qint32 m_maxSteps;
    qint32 m_maxRows;
    qint32 m_rowsShown;
    qint32 m_spareLimit;
    AgentAnswerMode m_answerMode;
    AgentChatMode m_chatMode;
    QString m_language;
};

} // namespace pilot
