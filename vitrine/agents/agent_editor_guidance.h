#pragma once
// The guidance the editor collects for the agent's prompt: lines of rules and of notes
// (AgentTextItem) and example questions with the statement that answers them
// (AgentExampleItem). Every edit calls the callback the item was made with, which marks the
// editor changed.
//
//   TextField { text: rule.text; onTextEdited: rule.text = text }
//   Button { onClicked: editor.removeRuleCommand.execute(rule) }

#include "pilot/agents/agent_definition.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT AgentTextItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ HasText NOTIFY textChanged)

public:
    // A null text is the empty one; a null callback is an ArgumentNullError.
    AgentTextItem(const QString& text, std::function<void()> changed, QObject* parent = nullptr);

    const QString& Text() const { return m_text; }
    void SetText(const QString& value);
    bool HasText() const { return !m_text.trimmed().isEmpty(); }

Q_SIGNALS:
    void textChanged();

private:
    std::function<void()> m_changed;
    QString m_text;
};

class VITRINE_EXPORT AgentExampleItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(QString question READ Question WRITE SetQuestion NOTIFY questionChanged)
    Q_PROPERTY(QString statement READ Statement WRITE SetStatement NOTIFY statementChanged)
    Q_PROPERTY(bool hasQuestion READ HasQuestion NOTIFY questionChanged)

public:
    // A null callback is an ArgumentNullError.
    AgentExampleItem(const pilot::AgentExample& example, std::function<void()> changed, QObject* parent = nullptr);

    const QString& Question() const { return m_question; }
    void SetQuestion(const QString& value);
    const QString& Statement() const { return m_statement; }
    void SetStatement(const QString& value);
    bool HasQuestion() const { return !m_question.trimmed().isEmpty(); }

    // Question and statement trimmed.
    pilot::AgentExample ToExample() const;

Q_SIGNALS:
    void questionChanged();
    void statementChanged();

private:
    std::function<void()> m_changed;
    QString m_question;
    QString m_statement;
};

} // namespace vitrine
