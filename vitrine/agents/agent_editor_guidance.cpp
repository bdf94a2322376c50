/*
 * Holds the editable guidance texts and example pairs of the agent editor. Each setter stores a
 * changed text, emits its signal and then calls the callback, which the constructors require to be
 * set.
 */
#include "vitrine/agents/agent_editor_guidance.h"

#include "platform/errors.h"

namespace vitrine {

namespace {

// Turns a null string into an empty, non-null one. Constructors and setters both pass through it,
// so the item fields never hold a null string.
QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

AgentTextItem::AgentTextItem(const QString& text, std::function<void()> changed, QObject* parent)
    : ViewModelBase(parent)
    , m_changed(std::move(changed))
    , m_text(NotNull(text))
{
    platform::ThrowIfNull(m_changed, "changed");
}

void AgentTextItem::SetText(const QString& value)
{
    if (!SetField(m_text, NotNull(value)))
        return;
    Q_EMIT textChanged();
    m_changed();
}

AgentExampleItem::AgentExampleItem(const pilot::AgentExample& example, std::function<void()> changed, QObject* parent)
    : ViewModelBase(parent)
    , m_changed(std::move(changed))
    , m_question(NotNull(example.Question()))
    , m_statement(NotNull(example.Statement()))
{
    platform::ThrowIfNull(m_changed, "changed");
}

void AgentExampleItem::SetQuestion(const QString& value)
{
    if (!SetField(m_question, NotNull(value)))
        return;
    Q_EMIT questionChanged();
    m_changed();
}

void AgentExampleItem::SetStatement(const QString& value)
{
    if (!SetField(m_statement, NotNull(value)))
        return;
    Q_EMIT statementChanged();
    m_changed();
}

pilot::AgentExample AgentExampleItem::ToExample() const
{
    // Trimming happens only in the result; the fields keep the spaces as typed, and an example
    // with blank texts is still returned, with both parts empty.
    return pilot::AgentExample(m_question.trimmed(), m_statement.trimmed());
}

} // namespace vitrine
