#pragma once
// One message of an agent chat: the user's question, or the answer to it with its text, its
// explanation, the statement it ran, the result table, statistics and token counts, the
// rating and whether its question is saved. An answer starts working and ends completed or
// failed, and keeps that state.
//
//   ListView { model: chat.messages; delegate: Bubble { required property var item
//              text: item.text; busy: item.isWorking } }
//   Repeater { model: item.rows; delegate: Row { required property var modelData ... } }

#include "pilot/runtime/agent_run_result.h"
#include "pilot/runtime/conversation_message.h"
#include "pilot/runtime/query_result_table.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vitrine {

// A column of the result table: its name and whether it holds numbers (aligned right).
class VITRINE_EXPORT ResultColumnHeader {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isNumeric MEMBER isNumeric CONSTANT)

public:
    QString name;
    bool isNumeric = false;
    bool operator==(const ResultColumnHeader& other) const = default;
};

// One row of the result table as texts.
class VITRINE_EXPORT ResultRowCells {
    Q_GADGET
    Q_PROPERTY(QStringList cells MEMBER cells CONSTANT)
    Q_PROPERTY(bool isFirst MEMBER isFirst CONSTANT)

public:
    QStringList cells;
    bool isFirst = false;
    bool operator==(const ResultRowCells& other) const = default;
};

class VITRINE_EXPORT AgentMessageViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent chat.")
    Q_PROPERTY(bool isQuestion READ IsQuestion CONSTANT)
    Q_PROPERTY(bool isAnswer READ IsAnswer CONSTANT)
    Q_PROPERTY(bool isSpoken READ IsSpoken CONSTANT)
    Q_PROPERTY(QString questionText READ QuestionText CONSTANT)
    BRIDGE_READONLY_PROPERTY(QString, text, Text)
    Q_PROPERTY(int state READ StateValue NOTIFY stateChanged)
    Q_PROPERTY(bool isWorking READ IsWorking NOTIFY stateChanged)
    Q_PROPERTY(bool isCompleted READ IsCompleted NOTIFY stateChanged)
    Q_PROPERTY(bool isFailed READ IsFailed NOTIFY stateChanged)
    BRIDGE_READONLY_PROPERTY(QString, progressText, ProgressText)
    BRIDGE_READONLY_PROPERTY(QString, statsText, StatsText)
    Q_PROPERTY(bool hasStats READ HasStats NOTIFY statsTextChanged)
    BRIDGE_READONLY_PROPERTY(QString, noteText, NoteText)
    BRIDGE_READONLY_PROPERTY(QString, explanation, Explanation)
    Q_PROPERTY(bool hasExplanation READ HasExplanation NOTIFY explanationChanged)
    BRIDGE_READONLY_PROPERTY(QString, failureText, FailureText)
    Q_PROPERTY(bool hasFailure READ HasFailure NOTIFY failureTextChanged)
    BRIDGE_READONLY_PROPERTY(QString, statementText, StatementText)
    Q_PROPERTY(bool hasStatement READ HasStatement NOTIFY statementTextChanged)
    Q_PROPERTY(
        bool isStatementVisible READ IsStatementVisible WRITE SetIsStatementVisible NOTIFY isStatementVisibleChanged)
    Q_PROPERTY(QString statementToggleText READ StatementToggleText NOTIFY isStatementVisibleChanged)
    Q_PROPERTY(QVariantList columns READ ColumnsVariant NOTIFY resultTableChanged)
    Q_PROPERTY(QVariantList rows READ RowsVariant NOTIFY resultTableChanged)
    Q_PROPERTY(bool hasResultTable READ HasResultTable NOTIFY resultTableChanged)
    Q_PROPERTY(QString resultSummary READ ResultSummary NOTIFY summaryTextsChanged)
    Q_PROPERTY(QString resultNote READ ResultNote NOTIFY summaryTextsChanged)
    Q_PROPERTY(bool hasResultNote READ HasResultNote NOTIFY summaryTextsChanged)
    Q_PROPERTY(bool hasTableRows READ HasTableRows NOTIFY resultTableChanged)
    Q_PROPERTY(QString rowCountText READ RowCountText NOTIFY summaryTextsChanged)
    Q_PROPERTY(int feedback READ Feedback NOTIFY feedbackChanged)
    Q_PROPERTY(bool isHelpful READ IsHelpful NOTIFY feedbackChanged)
    Q_PROPERTY(bool isUnhelpful READ IsUnhelpful NOTIFY feedbackChanged)
    BRIDGE_READONLY_PROPERTY(bool, isQuestionSaved, IsQuestionSaved, false)
    BRIDGE_READONLY_PROPERTY(bool, isGiveUp, IsGiveUp, false)
    Q_PROPERTY(QStringList suggestions READ Suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool hasSuggestions READ HasSuggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QDateTime timestamp READ Timestamp CONSTANT)
    Q_PROPERTY(QString runId READ RunId CONSTANT)
    Q_PROPERTY(QString spokenText READ SpokenText CONSTANT)

public:
    enum State { Completed = 0, Working = 1, Failed = 2 };
    Q_ENUM(State)

    static constexpr const char* NoAnswerTextKey = "AgentChat.NoAnswerText";
    // {0}: steps, {1}: seconds, {2}: rows.
    static constexpr const char* StatsKey = "AgentChat.Stats";
    // {0}: input tokens, {1}: output tokens.
    static constexpr const char* TokensKey = "AgentChat.Tokens";
    static constexpr const char* NoTokensKey = "AgentChat.NoTokens";
    static constexpr const char* ShowStatementKey = "AgentChat.ShowStatement";
    static constexpr const char* HideStatementKey = "AgentChat.HideStatement";
    // {0}: rows.
    static constexpr const char* ResultSummaryKey = "AgentChat.ResultSummary";
    static constexpr const char* ResultTruncatedKey = "AgentChat.ResultTruncated";
    static constexpr const char* RowCountKey = "AgentChat.RowCount";
    // What a cell without a value shows.
    static constexpr const char* NullCell = "\u2014";

    static AgentMessageViewModel* CreateQuestion(const QString& text, bool spoken, QObject* parent = nullptr);
    static AgentMessageViewModel* CreateAnswer(
        const QString& question, const QDateTime& timestamp, QObject* parent = nullptr);

    bool IsQuestion() const { return m_isQuestion; }
    bool IsAnswer() const { return !m_isQuestion; }
    bool IsSpoken() const { return m_isSpoken; }
    const QString& QuestionText() const { return m_questionText; }
    State CurrentState() const { return m_state; }
    int StateValue() const { return int(m_state); }
    bool IsWorking() const { return m_state == Working; }
    bool IsCompleted() const { return m_state == Completed; }
    bool IsFailed() const { return m_state == Failed; }
    bool HasStats() const { return !m_statsText.isEmpty(); }
    bool HasExplanation() const { return !m_explanation.isEmpty(); }
    bool HasFailure() const { return !m_failureText.isEmpty(); }
    bool HasStatement() const { return !m_statementText.isEmpty(); }
    bool IsStatementVisible() const { return m_statementVisible; }
    void SetIsStatementVisible(bool value);
    QString StatementToggleText() const;
    const QList<ResultColumnHeader>& Columns() const { return m_columns; }
    const QList<ResultRowCells>& Rows() const { return m_rows; }
    QVariantList ColumnsVariant() const;
    QVariantList RowsVariant() const;
    bool HasResultTable() const { return !m_columns.isEmpty(); }
    QString ResultSummary() const;
    QString ResultNote() const;
    bool HasResultNote() const { return !ResultNote().isEmpty(); }
    bool HasTableRows() const;
    QString RowCountText() const;
    int Feedback() const { return m_feedback; }
    bool IsHelpful() const { return m_feedback == 1; }
    bool IsUnhelpful() const { return m_feedback == 2; }
    const QStringList& Suggestions() const { return m_suggestions; }
    bool HasSuggestions() const { return IsGiveUp() && !m_suggestions.isEmpty(); }
    const QDateTime& Timestamp() const { return m_timestamp; }
    const QString& RunId() const { return m_runId; }
    const QString& SpokenText() const { return m_spokenText; }
    const std::optional<pilot::QueryResultTable>& ResultTable() const { return m_resultTable; }
    const QList<pilot::ConversationMessage>& Conversation() const { return m_conversation; }

    // Fills a working answer from its run and completes it; `usesCommandLine` says there are
    // no token counts to show.
    void ApplyRunResult(const pilot::AgentRunResult& result, bool usesCommandLine);
    // Ends a working answer with the text of its failure.
    // The answer failed for the reason, shown in the language of the moment.
    void Fail(const platform::LocalizedMessage& reason);
    // The reason of a failed answer; empty otherwise.
    platform::LocalizedMessage FailureMessage() const { return IsFailed() ? m_failure : platform::LocalizedMessage(); }
    void SetRunId(const QString& id) { m_runId = id; }
    void SetFeedback(int value);
    void SetQuestionSaved(bool value) { SetIsQuestionSaved(value); }
    void ShowProgress(const QString& text) { SetProgressText(text); }

    // A cell as the table shows it, in the current culture.
    static QString FormatCell(const QVariant& value);

Q_SIGNALS:
    void stateChanged();
    void isStatementVisibleChanged();
    void resultTableChanged();
    // The texts about the result, also when the language changes.
    void summaryTextsChanged();
    void feedbackChanged();
    void suggestionsChanged();

private:
    explicit AgentMessageViewModel(QObject* parent);
    void SetState(State value);
    void BuildResultTable(const std::optional<pilot::QueryResultTable>& table);
    // The run's texts in the language shown now.
    void UpdateRunTexts();

    // What the run's texts are made of, kept to write them again in another language.
    struct RunFacts {
        int steps = 0;
        double seconds = 0;
        int rows = 0;
        qint64 inputTokens = 0;
        qint64 outputTokens = 0;
        bool usesCommandLine = false;
        bool withoutAnswer = false;
        platform::LocalizedMessage error;
    };

    bool m_isQuestion = false;
    bool m_isSpoken = false;
    QString m_questionText;
    State m_state = Completed;
    bool m_statementVisible = false;
    QList<ResultColumnHeader> m_columns;
    QList<ResultRowCells> m_rows;
    int m_feedback = 0;
    QStringList m_suggestions;
    QDateTime m_timestamp;
    QString m_runId;
    QString m_spokenText;
    std::optional<pilot::QueryResultTable> m_resultTable;
    QList<pilot::ConversationMessage> m_conversation;
    std::optional<RunFacts> m_runFacts;
    platform::LocalizedMessage m_failure;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::ResultColumnHeader)
Q_DECLARE_METATYPE(vitrine::ResultRowCells)
