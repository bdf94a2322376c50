#pragma once
// The small items the workspace lists: a table of the host's catalogue (TableListItem), one
// finding of the model checks (CheckFindingItem), a tab of the bottom panel (BottomPanelTab), a
// relation the workspace suggests (RelationSuggestion) and the line a link drag draws
// (ConnectorPreview). The items are QObjects the list models hold; the last two are values.

#include "loupe/model/check_finding.h"
#include "loupe/model/diagram_geometry.h"
#include "loupe/model/table_definition.h"
#include "loupe/model/table_node.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace vitrine {

// A text the workspace shows, kept as its parts (messages, said again after a language switch,
// or plain texts) and their rendering: the non-empty parts joined by a space.
struct VITRINE_EXPORT ShownText {
    QVariantList parts;
    QString text;
    // Renders the parts again; true when the text changed.
    bool Render();
};

// One table of the library the workspace opened.
class VITRINE_EXPORT TableListItem : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString tableName READ TableName CONSTANT)
    Q_PROPERTY(QString tableText READ TableText CONSTANT)
    Q_PROPERTY(int fieldCount READ FieldCount CONSTANT)
    Q_PROPERTY(bool isInModel READ IsInModel NOTIFY stateChanged)
    Q_PROPERTY(bool isMissingOnHost READ IsMissingOnHost NOTIFY stateChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex NOTIFY stateChanged)
    Q_PROPERTY(bool canAdd READ CanAdd NOTIFY stateChanged)

public:
    explicit TableListItem(loupe::TableDefinition table, QObject* parent = nullptr);

    const loupe::TableDefinition& Table() const { return m_table; }
    const QString& TableName() const { return m_table.Name(); }
    const QString& TableText() const { return m_table.Text(); }
    int FieldCount() const { return int(m_table.Fields().size()); }
    // A table node of the same name is in the diagram.
    bool IsInModel() const { return m_isInModel; }
    void SetIsInModel(bool value);
    // The last check of this table did not find it on the host.
    bool IsMissingOnHost() const { return m_isMissingOnHost; }
    void SetIsMissingOnHost(bool value);
    // The colour of the matching node; 0 without one.
    int ColorIndex() const { return m_colorIndex; }
    void SetColorIndex(int value);
    bool CanAdd() const { return !m_isInModel && !m_isMissingOnHost; }

Q_SIGNALS:
    void stateChanged();

private:
    loupe::TableDefinition m_table;
    bool m_isInModel = false;
    bool m_isMissingOnHost = false;
    int m_colorIndex = 0;
};

class VITRINE_EXPORT CheckFindingItem : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ Text NOTIFY textChanged)
    Q_PROPERTY(bool isError READ IsError CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(bool isInfo READ IsInfo CONSTANT)
    Q_PROPERTY(bool canFix READ CanFix CONSTANT)
    Q_PROPERTY(QString target READ Target CONSTANT)
    Q_PROPERTY(QString messageKey READ MessageKey CONSTANT)
    Q_PROPERTY(QString severityMark READ SeverityMark CONSTANT)

public:
    static constexpr char16_t ErrorMark = u'\u25A0';   // black square
    static constexpr char16_t WarningMark = u'\u25B2'; // black up-pointing triangle
    static constexpr char16_t NoteMark = u'\u25CF';    // black circle

    // canFix: the workspace has a quick fix for this marked finding.
    CheckFindingItem(loupe::CheckFinding finding, bool canFix, QObject* parent = nullptr);

    const loupe::CheckFinding& Finding() const { return m_finding; }
    // The message in the current language.
    QString Text() const { return MessageText(m_finding.Message()); }
    bool IsError() const { return m_finding.Severity() == loupe::FindingSeverity::Error; }
    bool IsWarning() const { return m_finding.Severity() == loupe::FindingSeverity::Warning; }
    bool IsInfo() const { return m_finding.Severity() == loupe::FindingSeverity::Information; }
    bool CanFix() const { return m_canFix; }
    const QString& Target() const { return m_finding.Target(); }
    const QString& MessageKey() const { return m_finding.Message().Key(); }
    QString SeverityMark() const;

Q_SIGNALS:
    void textChanged();

private:
    loupe::CheckFinding m_finding;
    bool m_canFix;
};

// The pages of the bottom panel.
enum class BottomPanelPage : qint32 {
    Entries = 0,
    EntryGroups = 1,
    Report = 2,
    Query = 3,
    Findings = 4,
};

class VITRINE_EXPORT BottomPanelTab : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(int page READ IntPage CONSTANT)
    Q_PROPERTY(QString key READ Key CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(QString badgeText READ BadgeText NOTIFY stateChanged)
    Q_PROPERTY(bool hasBadge READ HasBadge NOTIFY stateChanged)
    Q_PROPERTY(bool isWarning READ IsWarning NOTIFY stateChanged)
    Q_PROPERTY(bool isSelected READ IsSelected NOTIFY stateChanged)

public:
    BottomPanelTab(BottomPanelPage page, QString key, QObject* parent = nullptr);

    BottomPanelPage Page() const { return m_page; }
    int IntPage() const { return int(m_page); }
    const QString& Key() const { return m_key; }
    QString Title() const;
    const QString& BadgeText() const { return m_badgeText; }
    bool HasBadge() const { return !m_badgeText.isEmpty(); }
    bool IsWarning() const { return m_isWarning; }
    bool IsSelected() const { return m_isSelected; }

    // The shown page, the count its badge shows (none below 1, current culture) and whether it
    // warns; announces the title too.
    void Refresh(BottomPanelPage shownPage, int count, bool warning);

Q_SIGNALS:
    void titleChanged();
    void stateChanged();

private:
    BottomPanelPage m_page;
    QString m_key;
    QString m_badgeText;
    bool m_isWarning = false;
    bool m_isSelected = false;
};

// A relation the workspace proposes: a field named and typed alike in two tables, a single-field
// key on one side.
class VITRINE_EXPORT RelationSuggestion {
    Q_GADGET
    Q_PROPERTY(loupe::TableNode* from READ FromObject CONSTANT)
    Q_PROPERTY(loupe::TableNode* to READ ToObject CONSTANT)
    Q_PROPERTY(QString fieldName READ FieldName CONSTANT)
    Q_PROPERTY(QString displayText READ DisplayText CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)

public:
    RelationSuggestion() = default;
    RelationSuggestion(std::shared_ptr<loupe::TableNode> from, std::shared_ptr<loupe::TableNode> to, QString fieldName,
        QString displayText, QString description);

    const std::shared_ptr<loupe::TableNode>& From() const { return m_from; }
    const std::shared_ptr<loupe::TableNode>& To() const { return m_to; }
    loupe::TableNode* FromObject() const { return m_from.get(); }
    loupe::TableNode* ToObject() const { return m_to.get(); }
    const QString& FieldName() const { return m_fieldName; }
    const QString& DisplayText() const { return m_displayText; }
    const QString& Description() const { return m_description; }
    QString ToString() const;

    bool operator==(const RelationSuggestion&) const = default;

private:
    std::shared_ptr<loupe::TableNode> m_from;
    std::shared_ptr<loupe::TableNode> m_to;
    QString m_fieldName;
    QString m_displayText;
    QString m_description;
};

// The dashed line from the row a link drag started at to the pointer.
class VITRINE_EXPORT ConnectorPreview {
    Q_GADGET
    Q_PROPERTY(double startX READ StartX CONSTANT)
    Q_PROPERTY(double startY READ StartY CONSTANT)
    Q_PROPERTY(double endX READ EndX CONSTANT)
    Q_PROPERTY(double endY READ EndY CONSTANT)

public:
    ConnectorPreview() = default;
    ConnectorPreview(loupe::DiagramPoint start, loupe::DiagramPoint end)
        : m_start(start)
        , m_end(end)
    {
    }

    loupe::DiagramPoint Start() const { return m_start; }
    loupe::DiagramPoint End() const { return m_end; }
    double StartX() const { return m_start.X; }
    double StartY() const { return m_start.Y; }
    double EndX() const { return m_end.X; }
    double EndY() const { return m_end.Y; }
    ConnectorPreview WithEnd(loupe::DiagramPoint end) const { return ConnectorPreview(m_start, end); }

    bool operator==(const ConnectorPreview&) const = default;

private:
    loupe::DiagramPoint m_start;
    loupe::DiagramPoint m_end;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::RelationSuggestion)
Q_DECLARE_METATYPE(vitrine::ConnectorPreview)
