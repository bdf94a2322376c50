#pragma once
// One agent file of the agent list: the definition and what the list card shows of it. The
// definition never changes under an item; a reload makes new items. Texts follow a language
// switch.
//
//   ListView { model: panel.agents; delegate: AgentCard { required property var item
//              title: item.name; badge: item.badgeText; color: item.solidBrush } }

#include "pilot/agents/agent_definition.h"
#include "vitrine/agents/agent_table_chip.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT AgentListItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent panel.")
    Q_PROPERTY(QString id READ Id CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)
    Q_PROPERTY(QString badgeText READ BadgeText CONSTANT)
    Q_PROPERTY(QVariantList tables READ TablesVariant CONSTANT)
    Q_PROPERTY(int colorIndex READ ColorIndex CONSTANT)
    Q_PROPERTY(QColor solidBrush READ SolidBrush CONSTANT)
    Q_PROPERTY(QColor tintBrush READ TintBrush CONSTANT)
    Q_PROPERTY(QString providerLabel READ ProviderLabel NOTIFY textsChanged)
    Q_PROPERTY(bool usesApiProvider READ UsesApiProvider CONSTANT)
    Q_PROPERTY(bool usesSecondAnswerMode READ UsesSecondAnswerMode CONSTANT)
    Q_PROPERTY(QString modifiedText READ ModifiedText NOTIFY textsChanged)
    Q_PROPERTY(bool isIncomplete READ IsIncomplete CONSTANT)
    Q_PROPERTY(QString setupStepText READ SetupStepText NOTIFY textsChanged)
    Q_PROPERTY(bool isValid READ IsValid CONSTANT)

public:
    static constexpr const char* ProviderGlobalKey = "AgentPanel.ProviderGlobal";
    static constexpr const char* ProviderApiKey = "AgentPanel.ProviderApi";
    static constexpr const char* ProviderToolKey = "AgentPanel.ProviderTool";
    static constexpr const char* NotChangedKey = "AgentPanel.NotChanged";
    // {0}: the step the editor stands at, {1}: the number of steps.
    static constexpr const char* SetupStepKey = "AgentPanel.SetupStep";

    explicit AgentListItem(pilot::AgentDefinition definition, QObject* parent = nullptr);

    const pilot::AgentDefinition& Definition() const { return m_definition; }
    QString Id() const { return m_definition.Id(); }
    QString Name() const { return m_definition.Name(); }
    QString Description() const { return m_definition.Description(); }
    QString BadgeText() const;
    const QList<AgentTableChip>& Tables() const { return m_tables; }
    QVariantList TablesVariant() const;
    int ColorIndex() const { return m_definition.PaletteIndex(); }
    QColor SolidBrush() const;
    QColor TintBrush() const;
    QString ProviderLabel() const;
    bool UsesApiProvider() const;
    bool UsesSecondAnswerMode() const;
    QString ModifiedText() const;
    bool IsIncomplete() const { return m_definition.Status() == pilot::AgentStatus::Incomplete; }
    QString SetupStepText() const;
    // Ready, and the definition names a name, a table and an included column.
    bool IsValid() const;

Q_SIGNALS:
    void textsChanged();

private:
    pilot::AgentDefinition m_definition;
    QList<AgentTableChip> m_tables;
};

} // namespace vitrine
