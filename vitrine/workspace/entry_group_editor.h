#pragma once
// The select/omit rules as the workspace edits them: one EntryGroupListEditorViewModel per rule
// (select or omit, numbered in order), holding one EntryGroupItemViewModel per condition (the
// field, what it tests, the values or the field it compares with). Every change tells the
// owner through its change callback; ToModel gives the model's records back.
//
// A condition's values: one for a comparison, a list (ValueList, separated by commas or
// semicolons) for a value list, two for a range, none for a null test.

#include "loupe/model/entry_group.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_options.h"

#include <QObject>
#include <QString>

#include <functional>

namespace vitrine {

using ChangeCallback = std::function<void()>;

class VITRINE_EXPORT EntryGroupItemViewModel : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString fieldName READ FieldName WRITE SetFieldName NOTIFY fieldNameChanged)
    Q_PROPERTY(vitrine::EntryCodeOption codeOption READ CodeOption WRITE SetCodeOption NOTIFY codeOptionChanged)
    Q_PROPERTY(QString value1 READ Value1 WRITE SetValue1 NOTIFY value1Changed)
    Q_PROPERTY(QString value2 READ Value2 WRITE SetValue2 NOTIFY value2Changed)
    Q_PROPERTY(QString valueList READ ValueList WRITE SetValueList NOTIFY valueListChanged)
    Q_PROPERTY(QString compareField READ CompareField WRITE SetCompareField NOTIFY compareFieldChanged)
    Q_PROPERTY(bool isNumeric READ IsNumeric WRITE SetIsNumeric NOTIFY isNumericChanged)
    Q_PROPERTY(bool fieldFound READ FieldFound WRITE SetFieldFound NOTIFY fieldFoundChanged)
    Q_PROPERTY(bool hasCompareField READ HasCompareField NOTIFY compareFieldChanged)
    Q_PROPERTY(bool isValueList READ IsValueList NOTIFY codeOptionChanged)
    Q_PROPERTY(bool isRange READ IsRange NOTIFY codeOptionChanged)
    Q_PROPERTY(bool isNullTest READ IsNullTest NOTIFY codeOptionChanged)
    Q_PROPERTY(bool isNotNullTest READ IsNotNullTest NOTIFY codeOptionChanged)
    Q_PROPERTY(bool isPlainComparison READ IsPlainComparison NOTIFY plainComparisonChanged)

public:
    // Joins the values of a list in ValueList.
    static constexpr const char* ValueSeparator = ", ";
    // Where ValueList is split.
    static constexpr const char* SplitCharacters = ",;\n";

    // A null callback is an ArgumentNullError.
    EntryGroupItemViewModel(ChangeCallback onChange, const QString& fieldName, QObject* parent = nullptr);
    // A condition of the model. Its option: the first of its kind whose code matches (for a
    // comparison and a null test), else the first of its kind.
    EntryGroupItemViewModel(ChangeCallback onChange, const loupe::EntryGroup& group, QObject* parent = nullptr);

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& value);
    const EntryCodeOption& CodeOption() const { return m_codeOption; }
    void SetCodeOption(const EntryCodeOption& value);
    const QString& Value1() const { return m_value1; }
    void SetValue1(const QString& value);
    const QString& Value2() const { return m_value2; }
    void SetValue2(const QString& value);
    const QString& ValueList() const { return m_valueList; }
    void SetValueList(const QString& value);
    // The field a comparison compares with instead of a value.
    const QString& CompareField() const { return m_compareField; }
    void SetCompareField(const QString& value);
    bool IsNumeric() const { return m_isNumeric; }
    void SetIsNumeric(bool value);
    // The field is in a table of the diagram (set by the owner's validation).
    bool FieldFound() const { return m_fieldFound; }
    void SetFieldFound(bool value);

    bool HasCompareField() const { return !m_compareField.trimmed().isEmpty(); }
    bool IsValueList() const { return m_codeOption.Kind() == loupe::ConditionKind::ValueList; }
    bool IsRange() const { return m_codeOption.Kind() == loupe::ConditionKind::Range; }
    bool IsNullTest() const { return m_codeOption.Kind() == loupe::ConditionKind::NullTest; }
    bool IsNotNullTest() const { return !IsNullTest(); }
    // A comparison with a value, not with a field.
    bool IsPlainComparison() const;

    loupe::EntryGroup ToModel() const;

Q_SIGNALS:
    void fieldNameChanged();
    void codeOptionChanged();
    void value1Changed();
    void value2Changed();
    void valueListChanged();
    void compareFieldChanged();
    void isNumericChanged();
    void fieldFoundChanged();
    void plainComparisonChanged();

private:
    void Changed(void (EntryGroupItemViewModel::*signal)());

    ChangeCallback m_onChange;
    QString m_fieldName;
    EntryCodeOption m_codeOption;
    QString m_value1;
    QString m_value2;
    QString m_valueList;
    QString m_compareField;
    bool m_isNumeric = false;
    bool m_fieldFound = false;
};

class VITRINE_EXPORT EntryGroupListEditorViewModel : public ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(vitrine::ObjectListModel* items READ Items CONSTANT)
    Q_PROPERTY(int kind READ Kind WRITE SetKind NOTIFY kindChanged)
    Q_PROPERTY(bool isSelect READ IsSelect NOTIFY kindChanged)
    Q_PROPERTY(bool isOmit READ IsOmit NOTIFY kindChanged)
    Q_PROPERTY(int number READ Number NOTIFY numberChanged)
    Q_PROPERTY(bool canRemoveItem READ CanRemoveItem NOTIFY canRemoveItemChanged)
    Q_PROPERTY(vitrine::Command* setSelectCommand READ SetSelectCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setOmitCommand READ SetOmitCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* addItemCommand READ AddItemCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeItemCommand READ RemoveItemCommand CONSTANT)

public:
    // One condition on the field. A null callback is an ArgumentNullError.
    EntryGroupListEditorViewModel(
        ChangeCallback onChange, loupe::SelectOmitKind kind, const QString& firstFieldName, QObject* parent = nullptr);
    // A rule of the model, one empty condition when it has none.
    EntryGroupListEditorViewModel(
        ChangeCallback onChange, const loupe::EntryGroupList& list, QObject* parent = nullptr);

    TypedListModel<EntryGroupItemViewModel>* Items() const { return m_items; }
    // 0 select, 1 omit.
    int Kind() const { return int(m_kind); }
    void SetKind(int kind);
    bool IsSelect() const { return m_kind == loupe::SelectOmitKind::Select; }
    bool IsOmit() const { return m_kind == loupe::SelectOmitKind::Omit; }
    // The rule's place, from 1.
    int Number() const { return m_number; }
    void SetNumber(int number);
    bool CanRemoveItem() const { return m_items->Count() > 1; }

    void AddItem();
    // Keeps the last condition.
    void RemoveItem(EntryGroupItemViewModel* item);

    loupe::EntryGroupList ToModel() const;

    Command* SetSelectCommand();
    Command* SetOmitCommand();
    Command* AddItemCommand();
    Command* RemoveItemCommand();

Q_SIGNALS:
    void kindChanged();
    void numberChanged();
    void canRemoveItemChanged();

private:
    TypedListModel<EntryGroupItemViewModel>* m_items;
    ChangeCallback m_onChange;
    loupe::SelectOmitKind m_kind = loupe::SelectOmitKind::Select;
    int m_number = 0;
    Command* m_setSelect = nullptr;
    Command* m_setOmit = nullptr;
    Command* m_addItem = nullptr;
    Command* m_removeItem = nullptr;
};

} // namespace vitrine
