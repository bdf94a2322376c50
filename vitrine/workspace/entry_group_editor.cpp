/*
 * Keeps select/omit conditions as editable text and turns them back into model records on request.
 * A setter stores its value, stops if nothing changed, and otherwise emits its signal before
 * running the owner's callback, so the owner is told once the state is in place. The list editor
 * hands its own callback to the items it makes, which lets an edit inside a condition and a change
 * to the list reach the owner the same way. ToModel trims and upper-cases into new records and
 * leaves the editor's text as typed.
 */
#include "vitrine/workspace/entry_group_editor.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QRegularExpression>

namespace vitrine {

using loupe::ConditionKind;

// --- EntryGroupItemViewModel ------------------------------------------------------------------

EntryGroupItemViewModel::EntryGroupItemViewModel(ChangeCallback onChange, const QString& fieldName, QObject* parent)
    : ViewModelBase(parent)
    , m_onChange(std::move(onChange))
    , m_fieldName(fieldName)
    , m_codeOption(EntryCodeOption::All().first())
{
    // The member is tested, not the parameter, because the parameter has already been moved from.
    platform::ThrowIfNull(m_onChange, "onChange");
}

// The delegated constructor runs first, so the null check and the default option are in place
// before the group is read. The fields are then written directly, so loading a condition neither
// emits a signal nor calls the owner.
EntryGroupItemViewModel::EntryGroupItemViewModel(
    ChangeCallback onChange, const loupe::EntryGroup& group, QObject* parent)
    : EntryGroupItemViewModel(std::move(onChange), group.Field(), parent)
{
    const QList<EntryCodeOption>& all = EntryCodeOption::All();
    // A value list or a range is matched by kind alone, whatever operator the group carries.
    // Comparisons and null tests also need their code to agree.
    const bool byCode = group.Kind() != ConditionKind::ValueList && group.Kind() != ConditionKind::Range;
    std::optional<EntryCodeOption> ofKind;
    std::optional<EntryCodeOption> matching;
    for (const EntryCodeOption& option : all) {
        if (option.Kind() != group.Kind())
            continue;
        // The first option of the kind is kept as a fallback while the search for a matching code
        // goes on.
        if (!ofKind)
            ofKind = option;
        if (!byCode || platform::EqualsOrdinalIgnoreCase(option.Code(), group.Operator().trimmed())) {
            matching = option;
            break;
        }
    }
    // An operator no option names (EQ, the host's own spelling of equal) keeps its kind: a null
    // test read back stays a null test.
    m_codeOption = matching.value_or(ofKind.value_or(all.first()));
    const QStringList& values = group.ValuesOrEmpty();
    m_value1 = group.FirstValue();
    m_value2 = group.SecondValue();
    // This is the text form that ToModel splits again: the values A and B become "A, B", and the
    // blank after the comma goes when each part is trimmed.
    m_valueList = values.join(QLatin1String(ValueSeparator));
    m_isNumeric = group.IsNumeric();
    m_compareField = group.CompareField();
}

// Callers must have stored the new value already, since both the slots and the owner may read it
// back.
void EntryGroupItemViewModel::Changed(void (EntryGroupItemViewModel::*signal)())
{
    (this->*signal)();
    m_onChange();
}

void EntryGroupItemViewModel::SetFieldName(const QString& value)
{
    if (SetField(m_fieldName, value))
        Changed(&EntryGroupItemViewModel::fieldNameChanged);
}

void EntryGroupItemViewModel::SetCodeOption(const EntryCodeOption& value)
{
    if (!SetField(m_codeOption, value))
        return;
    // Whether this is a plain comparison depends on the option and on the compare field, so both
    // setters announce it before their own signal.
    Q_EMIT plainComparisonChanged();
    Changed(&EntryGroupItemViewModel::codeOptionChanged);
}

void EntryGroupItemViewModel::SetValue1(const QString& value)
{
    if (SetField(m_value1, value))
        Changed(&EntryGroupItemViewModel::value1Changed);
}

void EntryGroupItemViewModel::SetValue2(const QString& value)
{
    if (SetField(m_value2, value))
        Changed(&EntryGroupItemViewModel::value2Changed);
}

void EntryGroupItemViewModel::SetValueList(const QString& value)
{
    if (SetField(m_valueList, value))
        Changed(&EntryGroupItemViewModel::valueListChanged);
}

void EntryGroupItemViewModel::SetCompareField(const QString& value)
{
    if (!SetField(m_compareField, value))
        return;
    Q_EMIT plainComparisonChanged();
    Changed(&EntryGroupItemViewModel::compareFieldChanged);
}

void EntryGroupItemViewModel::SetIsNumeric(bool value)
{
    if (SetField(m_isNumeric, value))
        Changed(&EntryGroupItemViewModel::isNumericChanged);
}

// A changed result also runs the owner's callback. An owner that validates inside that callback is
// called once more and then stops, because setting the same value again does nothing.
void EntryGroupItemViewModel::SetFieldFound(bool value)
{
    if (SetField(m_fieldFound, value))
        Changed(&EntryGroupItemViewModel::fieldFoundChanged);
}

bool EntryGroupItemViewModel::IsPlainComparison() const
{
    return m_codeOption.Kind() == ConditionKind::Comparison && !HasCompareField();
}

loupe::EntryGroup EntryGroupItemViewModel::ToModel() const
{
    const ConditionKind kind = m_codeOption.Kind();
    const QString code
        = m_codeOption.Code().isEmpty() ? QString::fromLatin1(EntryCodeOption::BuiltInCode) : m_codeOption.Code();
    // Left unset for a null test, which is different from a value list whose text is blank: that
    // one gives a list with no values.
    std::optional<QStringList> values;
    switch (kind) {
    case ConditionKind::ValueList: {
        // Built once, as a character class of the separators. The text "A01, B02;;C03" splits into
        // four parts, the empty one is dropped, and A01, B02 and C03 remain.
        static const QRegularExpression separators(
            QLatin1Char('[') + QRegularExpression::escape(QLatin1String(SplitCharacters)) + QLatin1Char(']'));
        QStringList list;
        for (const QString& part : m_valueList.split(separators)) {
            if (!part.trimmed().isEmpty())
                list.append(part.trimmed());
        }
        values = list;
        break;
    }
    case ConditionKind::Range:
        // Both ends are passed even when one is blank, so the second value never slides into the
        // first place.
        values = QStringList{m_value1.trimmed(), m_value2.trimmed()};
        break;
    case ConditionKind::NullTest:
        break;
    case ConditionKind::Comparison:
        values = QStringList{m_value1.trimmed()};
        break;
    }
    // A null test leaves the compare field out of the record, but the editor keeps the text, so it
    // returns if the option is changed back.
    const QString compareField
        = kind == ConditionKind::NullTest ? QString() : platform::ToUpperInvariant(m_compareField.trimmed());
    // Only the field names are upper-cased; the values keep their case.
    return loupe::EntryGroup(
        platform::ToUpperInvariant(m_fieldName.trimmed()), kind, code, values, m_isNumeric, compareField);
}

// --- EntryGroupListEditorViewModel ------------------------------------------------------------

EntryGroupListEditorViewModel::EntryGroupListEditorViewModel(
    ChangeCallback onChange, loupe::SelectOmitKind kind, const QString& firstFieldName, QObject* parent)
    : ViewModelBase(parent)
    , m_items(new TypedListModel<EntryGroupItemViewModel>(true, this))
    , m_onChange(std::move(onChange))
    , m_kind(kind)
{
    platform::ThrowIfNull(m_onChange, "onChange");
    m_items->Append(new EntryGroupItemViewModel(m_onChange, firstFieldName));
}

EntryGroupListEditorViewModel::EntryGroupListEditorViewModel(
    ChangeCallback onChange, const loupe::EntryGroupList& list, QObject* parent)
    : ViewModelBase(parent)
    , m_items(new TypedListModel<EntryGroupItemViewModel>(true, this))
    , m_onChange(std::move(onChange))
    , m_kind(list.Kind())
{
    platform::ThrowIfNull(m_onChange, "onChange");
    for (const loupe::EntryGroup& group : list.Conditions())
        m_items->Append(new EntryGroupItemViewModel(m_onChange, group));
    // With the lower limit in RemoveItem, this keeps at least one condition in the editor.
    if (m_items->Count() == 0)
        m_items->Append(new EntryGroupItemViewModel(m_onChange, QString()));
}

void EntryGroupListEditorViewModel::SetKind(int kind)
{
    // Any number other than Omit's becomes Select, so 7 selects.
    const auto value
        = kind == int(loupe::SelectOmitKind::Omit) ? loupe::SelectOmitKind::Omit : loupe::SelectOmitKind::Select;
    if (!SetField(m_kind, value))
        return;
    Q_EMIT kindChanged();
    m_onChange();
}

// The number is not part of what ToModel builds, so renumbering a rule does not call the owner as
// an edit does.
void EntryGroupListEditorViewModel::SetNumber(int number)
{
    if (SetField(m_number, number))
        Q_EMIT numberChanged();
}

void EntryGroupListEditorViewModel::AddItem()
{
    m_items->Append(new EntryGroupItemViewModel(m_onChange, QString()));
    Q_EMIT canRemoveItemChanged();
    m_onChange();
}

void EntryGroupListEditorViewModel::RemoveItem(EntryGroupItemViewModel* item)
{
    // The count is tested before Remove is tried, so the last condition is never taken out. When
    // nothing is removed, no signal or callback follows.
    if (item == nullptr || m_items->Count() <= 1 || !m_items->Remove(item))
        return;
    Q_EMIT canRemoveItemChanged();
    m_onChange();
}

loupe::EntryGroupList EntryGroupListEditorViewModel::ToModel() const
{
    QList<loupe::EntryGroup> conditions;
    // Conditions go out in list order, including ones still blank.
    for (const EntryGroupItemViewModel* item : m_items->ToList())
        conditions.append(item->ToModel());
    return loupe::EntryGroupList(m_kind, conditions);
}

Command* EntryGroupListEditorViewModel::SetSelectCommand()
{
    return EnsureCommand(m_setSelect, [this](const QVariant&) { SetKind(int(loupe::SelectOmitKind::Select)); });
}

Command* EntryGroupListEditorViewModel::SetOmitCommand()
{
    return EnsureCommand(m_setOmit, [this](const QVariant&) { SetKind(int(loupe::SelectOmitKind::Omit)); });
}

Command* EntryGroupListEditorViewModel::AddItemCommand()
{
    return EnsureCommand(m_addItem, [this](const QVariant&) { AddItem(); });
}

Command* EntryGroupListEditorViewModel::RemoveItemCommand()
{
    // An argument that is not a condition item casts to null, which RemoveItem ignores.
    return EnsureCommand(m_removeItem,
        [this](const QVariant& item) { RemoveItem(qobject_cast<EntryGroupItemViewModel*>(item.value<QObject*>())); });
}

} // namespace vitrine
