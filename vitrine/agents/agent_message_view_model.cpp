/*
 * Holds one chat message and turns a finished agent run into the texts and table that the view
 * binds to. An answer starts as Working and leaves that state through ApplyRunResult or Fail.
 * ApplyRunResult keeps the run's figures as plain facts, so a language switch can write the same
 * sentences again without the run. Counts and notes about the result are computed when read, so
 * for them a change signal is enough.
 */
#include "vitrine/agents/agent_message_view_model.h"

#include "pilot/agents/agent_chat_text.h"
#include "platform/decimal.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>

#include <chrono>

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Up to ten decimals, no trailing zeros, digits grouped.
QString FormatNumber(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'f', 10);
    const QString point = locale.decimalPoint();
    // Infinity and not-a-number have no decimal point and stay whole. Otherwise 1234.5 in an
    // English locale goes from 1,234.5000000000 to 1,234.5, and 3 goes from 3.0000000000 through
    // "3." to 3.
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

AgentMessageViewModel::AgentMessageViewModel(QObject* parent)
    : ViewModelBase(parent)
    , m_timestamp(QDateTime::currentDateTime())
{
    // The toggle text and the summaries are built on reading and need only their signals; the
    // run's texts are stored and must be written again.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT isStatementVisibleChanged();
        Q_EMIT summaryTextsChanged();
        UpdateRunTexts();
    });
}

AgentMessageViewModel* AgentMessageViewModel::CreateQuestion(const QString& text, bool spoken, QObject* parent)
{
    // The state stays at its default, Completed, so a question never shows as working.
    auto* message = new AgentMessageViewModel(parent);
    message->m_isQuestion = true;
    message->m_isSpoken = spoken;
    message->m_text = text;
    return message;
}

AgentMessageViewModel* AgentMessageViewModel::CreateAnswer(
    const QString& question, const QDateTime& timestamp, QObject* parent)
{
    auto* message = new AgentMessageViewModel(parent);
    message->m_questionText = question;
    message->m_state = Working;
    message->m_timestamp = timestamp;
    return message;
}

void AgentMessageViewModel::SetState(State value)
{
    if (SetField(m_state, value))
        Q_EMIT stateChanged();
}

void AgentMessageViewModel::SetIsStatementVisible(bool value)
{
    if (SetField(m_statementVisible, value))
        Q_EMIT isStatementVisibleChanged();
}

QString AgentMessageViewModel::StatementToggleText() const
{
    return ViewModelBase::Text(Key(m_statementVisible ? HideStatementKey : ShowStatementKey));
}

QVariantList AgentMessageViewModel::ColumnsVariant() const
{
    QVariantList list;
    for (const ResultColumnHeader& column : m_columns)
        list.append(QVariant::fromValue(column));
    return list;
}

QVariantList AgentMessageViewModel::RowsVariant() const
{
    QVariantList list;
    list.reserve(m_rows.size());
    for (const ResultRowCells& row : m_rows)
        list.append(QVariant::fromValue(row));
    return list;
}

QString AgentMessageViewModel::ResultSummary() const
{
    // Columns are filled only from a table that is present, so HasResultTable also guards the
    // dereference.
    return HasResultTable() ? FormatText(Key(ResultSummaryKey), m_resultTable->RowCount()) : QString();
}

QString AgentMessageViewModel::ResultNote() const
{
    return HasResultTable() && m_resultTable->Truncated()
        ? FormatText(Key(ResultTruncatedKey), m_resultTable->RowCount())
        : QString();
}

bool AgentMessageViewModel::HasTableRows() const
{
    // Asks the table itself, not the built columns, so a compact table or one with no rows gives
    // false even when HasResultTable is true.
    return m_resultTable && !m_resultTable->IsCompact() && m_resultTable->RowCount() > 0;
}

QString AgentMessageViewModel::RowCountText() const
{
    return HasTableRows() ? FormatText(Key(RowCountKey), m_resultTable->RowCount()) : QString();
}

void AgentMessageViewModel::SetFeedback(int value)
{
    if (SetField(m_feedback, value))
        Q_EMIT feedbackChanged();
}

QString AgentMessageViewModel::FormatCell(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString::fromUtf8(NullCell);
    const QLocale locale;
    // Decimal is no built-in type with a constant id, so it is compared by meta type ahead of the
    // switch.
    if (value.metaType() == QMetaType::fromType<platform::Decimal>())
        return value.value<platform::Decimal>().ToString(locale, true);
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        // Times are shown in the user's time zone, whatever zone the value carries.
        return locale.toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatNumber(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return locale.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return locale.toString(value.toULongLong());
    default:
        return value.toString();
    }
}

// Rebuilds headers and cells from scratch. A table without columns is still kept in m_resultTable,
// but leaves both lists empty and so counts as no result table.
void AgentMessageViewModel::BuildResultTable(const std::optional<pilot::QueryResultTable>& table)
{
    m_columns.clear();
    m_rows.clear();
    m_resultTable = table;
    if (table && !table->Columns().isEmpty()) {
        for (const pilot::QueryColumn& column : table->Columns())
            m_columns.append(ResultColumnHeader{column.Name(), column.IsNumeric()});
        m_rows.reserve(table->Rows().size());
        for (qsizetype i = 0; i < table->Rows().size(); ++i) {
            QStringList cells;
            for (const QVariant& value : table->Rows()[i])
                cells.append(FormatCell(value));
            m_rows.append(ResultRowCells{cells, i == 0});
        }
    }
    // Both signals wait until columns, rows and table agree, since the getters behind them read
    // all three.
    Q_EMIT resultTableChanged();
    Q_EMIT summaryTextsChanged();
}

void AgentMessageViewModel::ApplyRunResult(const pilot::AgentRunResult& result, bool usesCommandLine)
{
    const pilot::AgentDecision& decision = result.Decision();
    // Set ahead of suggestionsChanged: HasSuggestions needs both the give-up flag and the list,
    // but only that signal announces it.
    SetIsGiveUp(result.GaveUp());
    m_suggestions = decision.SuggestionList();
    Q_EMIT suggestionsChanged();
    RunFacts facts;
    facts.steps = result.StepCount();
    facts.seconds = std::chrono::duration<double>(result.Duration()).count();
    facts.rows = result.ResultTable() ? result.ResultTable()->RowCount() : 0;
    facts.inputTokens = result.Tokens().InputTokens;
    facts.outputTokens = result.Tokens().OutputTokens;
    facts.usesCommandLine = usesCommandLine;
    facts.withoutAnswer = !result.GaveUp() && decision.Answer().trimmed().isEmpty();
    facts.error = result.Error();
    m_runFacts = facts;
    if (result.GaveUp())
        SetText(decision.Reason());
    else if (!facts.withoutAnswer)
        SetText(decision.Answer());
    SetExplanation(decision.Explanation());
    SetStatementText(result.FinalStatement());
    m_conversation = result.Messages();
    UpdateRunTexts();
    BuildResultTable(result.ResultTable());
    m_spokenText = pilot::AgentChatText::AnswerText(result);
    // Comes last, so whoever reacts to the completed state finds the texts, the table and the
    // spoken text already filled.
    SetState(Completed);
}

void AgentMessageViewModel::UpdateRunTexts()
{
    // Runs on every language switch, so it must do nothing for a question or a working answer:
    // those have neither a failure nor run facts.
    if (!m_failure.IsEmpty() && IsFailed())
        SetText(MessageText(m_failure));
    if (!m_runFacts)
        return;
    const RunFacts& facts = *m_runFacts;
    if (facts.withoutAnswer)
        SetText(ViewModelBase::Text(Key(NoAnswerTextKey)));
    SetFailureText(facts.error.IsEmpty() ? QString() : MessageText(facts.error));
    // Seconds are formatted here with one decimal in the current locale: 3 steps, 12.34 seconds
    // and 40 rows pass on 3, "12.3" and 40.
    SetStatsText(FormatText(Key(StatsKey), facts.steps, QLocale().toString(facts.seconds, 'f', 1), facts.rows));
    SetNoteText(facts.usesCommandLine ? ViewModelBase::Text(Key(NoTokensKey))
                                      : FormatText(Key(TokensKey), facts.inputTokens, facts.outputTokens));
}

void AgentMessageViewModel::Fail(const platform::LocalizedMessage& reason)
{
    // Without the facts, a later language switch rewrites only the failure text.
    m_runFacts.reset();
    m_failure = reason;
    // Written directly because UpdateRunTexts writes the failure only once the state is Failed,
    // which is set on the next line.
    SetText(MessageText(reason));
    SetState(Failed);
}

} // namespace vitrine
