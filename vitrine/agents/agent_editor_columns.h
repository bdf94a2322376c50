#pragma once
// The columns of the editor's selected table: one AgentColumnItem per column (whether the agent
// may read it), one AgentColumnEditItem per included column (its description, kind, known values
// and whether it is sensitive). Each item holds a copy of its column and tells the editor of
// every change through the callback it was made with; the editor writes the copies back into
// the table.
//
//   CheckBox { checked: column.isIncluded; onToggled: column.isIncluded = checked }
//   TextField { text: detail.valuesText; onTextEdited: detail.valuesText = text }   // "A=Active; I=Idle"

#include "pilot/agents/agent_definition.h"
#include "vitrine/agents/agent_editor_choices.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT AgentColumnItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(bool isIncluded READ IsIncluded WRITE SetIsIncluded NOTIFY isIncludedChanged)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString displayText READ DisplayText CONSTANT)
    Q_PROPERTY(bool isKey READ IsKey CONSTANT)
    Q_PROPERTY(QString description READ Description NOTIFY columnChanged)
    Q_PROPERTY(bool hasNoDescription READ HasNoDescription NOTIFY columnChanged)

public:
    // A null callback is an ArgumentNullError.
    AgentColumnItem(pilot::AgentColumn column, std::function<void()> changed, QObject* parent = nullptr);

    const pilot::AgentColumn& Column() const { return m_column; }
    bool IsIncluded() const { return m_isIncluded; }
    // A change calls the callback.
    void SetIsIncluded(bool value);
    const QString& Name() const { return m_column.Name(); }
    QString DisplayText() const { return m_column.DisplayText(); }
    bool IsKey() const { return m_column.IsKey(); }
    const QString& Description() const { return m_column.Description(); }
    bool HasNoDescription() const { return m_column.Description().trimmed().isEmpty(); }

    // The column with the item's inclusion; it becomes the item's column.
    pilot::AgentColumn ApplyIncluded();
    // The same column with details edited elsewhere; the inclusion stays the item's.
    void ReplaceColumn(const pilot::AgentColumn& column);

Q_SIGNALS:
    void isIncludedChanged();
    void columnChanged();

private:
    pilot::AgentColumn m_column;
    std::function<void()> m_changed;
    bool m_isIncluded;
};

class VITRINE_EXPORT AgentColumnEditItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString caption READ Caption NOTIFY textsChanged)
    Q_PROPERTY(QString description READ Description WRITE SetDescription NOTIFY descriptionChanged)
    Q_PROPERTY(int kind READ KindValue NOTIFY kindChanged)
    Q_PROPERTY(QVariant selectedKind READ SelectedKindVariant WRITE SetSelectedKindVariant NOTIFY selectedKindChanged)
    Q_PROPERTY(int selectedKindIndex READ SelectedKindIndex WRITE SetSelectedKindIndex NOTIFY selectedKindChanged)
    Q_PROPERTY(QVariantList kindChoices READ KindChoices NOTIFY textsChanged)
    Q_PROPERTY(QString valuesText READ ValuesText WRITE SetValuesText NOTIFY valuesTextChanged)
    Q_PROPERTY(bool isFlagged READ IsFlagged WRITE SetIsFlagged NOTIFY isFlaggedChanged)
    Q_PROPERTY(int descriptionSource READ DescriptionSourceValue NOTIFY descriptionSourceChanged)
    Q_PROPERTY(bool isSuggested READ IsSuggested NOTIFY descriptionSourceChanged)
    Q_PROPERTY(bool hasDescription READ HasDescription NOTIFY descriptionChanged)

public:
    // {0}: the column's type text.
    static constexpr const char* KeyCaptionKey = "AgentEditor.KeyCaption";
    // "A=Active; I=Idle": code and meaning, entries.
    static constexpr char16_t CodeSeparator = u'=';
    static constexpr const char* EntrySeparator = "; ";
    // Where a typed values text may part its entries.
    static constexpr char16_t EntryBreaks[] = {u';', u'\n', u'|'};

    // A null callback is an ArgumentNullError.
    AgentColumnEditItem(pilot::AgentColumn column, std::function<void()> changed, QObject* parent = nullptr);

    const pilot::AgentColumn& Column() const { return m_column; }
    const QString& Name() const { return m_column.Name(); }
    QString Caption() const;
    const QString& Description() const { return m_description; }
    void SetDescription(const QString& value);
    pilot::AgentColumnKind Kind() const { return m_kind; }
    int KindValue() const { return int(m_kind); }
    void SetKind(pilot::AgentColumnKind value);
    // The entry of AgentColumnKindChoice::All() of the kind, or none for a kind outside it.
    std::optional<AgentColumnKindChoice> SelectedKind() const { return AgentColumnKindChoice::ForKind(m_kind); }
    // None leaves the kind as it is.
    void SetSelectedKind(const std::optional<AgentColumnKindChoice>& choice);
    QVariant SelectedKindVariant() const;
    void SetSelectedKindVariant(const QVariant& value);
    int SelectedKindIndex() const { return AgentColumnKindChoice::IndexOfKind(m_kind); }
    void SetSelectedKindIndex(int index);
    static QVariantList KindChoices();
    const QString& ValuesText() const { return m_valuesText; }
    void SetValuesText(const QString& value);
    bool IsFlagged() const { return m_isFlagged; }
    void SetIsFlagged(bool value);
    pilot::DescriptionSource DescriptionSource() const { return m_descriptionSource; }
    int DescriptionSourceValue() const { return int(m_descriptionSource); }
    bool IsSuggested() const { return m_descriptionSource == pilot::DescriptionSource::Suggested; }
    bool HasDescription() const { return !m_description.trimmed().isEmpty(); }

    // A suggested description becomes an accepted one.
    void AcceptSuggestion();
    // The column with the edits; it becomes the item's column.
    pilot::AgentColumn ToColumn();

    // The value list as the box shows it.
    static QString FormatValues(const pilot::OptionalList<pilot::AgentNamedText>& values);
    // The entries of the text that have a code, an equals sign and a meaning; none when no
    // entry has.
    static pilot::OptionalList<pilot::AgentNamedText> ParseValues(const QString& text);

Q_SIGNALS:
    void textsChanged();
    void descriptionChanged();
    void kindChanged();
    void selectedKindChanged();
    void valuesTextChanged();
    void isFlaggedChanged();
    void descriptionSourceChanged();

private:
    void SetDescriptionSource(pilot::DescriptionSource value);

    pilot::AgentColumn m_column;
    std::function<void()> m_changed;
    QString m_description;
    pilot::AgentColumnKind m_kind;
    QString m_valuesText;
    bool m_isFlagged;
    pilot::DescriptionSource m_descriptionSource;
};

} // namespace vitrine
