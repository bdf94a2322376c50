// The select/omit and source-name steps of ModelChecker.

#include "loupe/model/model_checker.h"

#include "keel/ftp/host_object_name_rules.h"
#include "platform/decimal.h"
#include "platform/text.h"

#include <optional>

namespace loupe {

using platform::Decimal;
using platform::LocalizedMessage;

namespace {

// The helper of the same name in model_checker.cpp is local to that source file, so this one does
// not clash with it.
CheckFinding Error(const char* key, QVariantList arguments = {}, QString target = {}, bool marked = false)
{
    return CheckFinding(FindingSeverity::Error,
        LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments)), std::move(target), marked);
}

// Accepts ASCII digits only; QChar::isDigit would also let through the digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal as the checks read condition values: blanks around it, a sign before or after it,
// group separators in the integer part and one decimal point; no exponent.
std::optional<Decimal> ParseNumber(const QString& text)
{
    QString body = text.trimmed();
    QChar sign;
    // Takes off one sign at most. For "-5-" the second sign stays in the body and the loop refuses
    // it, as it does a blank between sign and digits.
    if (!body.isEmpty() && (body.front() == u'+' || body.front() == u'-')) {
        sign = body.front();
        body.remove(0, 1);
    } else if (!body.isEmpty() && (body.back() == u'+' || body.back() == u'-')) {
        sign = body.back();
        body.chop(1);
    }
    QString plain;
    bool digits = false;
    bool point = false;
    for (QChar c : body) {
        if (IsDigit(c)) {
            digits = true;
            plain += c;
        } else if (c == u',' && digits && !point) {
            // A comma is dropped only after a digit and before the point. The size of the groups
            // is not checked, so 1,23,4 reads as 1234.
            continue;
        } else if (c == u'.' && !point) {
            point = true;
            plain += c;
        } else {
            return std::nullopt;
        }
    }
    // Refuses texts without a digit, such as an empty one, a lone sign or a lone point.
    if (!digits)
        return std::nullopt;
    // A trailing sign moves to the front here: "1,250.50-" is parsed as -1250.50. With no sign
    // found, the null QChar leaves the text as it is.
    return Decimal::TryParse(sign == u'-' ? u'-' + plain : plain);
}

// The digits of the value without its point and leading zeros: -0012.5 has three.
int SignificantDigits(const Decimal& value)
{
    QString digits = value.Abs().ToString().remove(u'.');
    // Zeros after the point are skipped too while no other digit has come: 0.05 becomes 005 and
    // counts as one digit, and zero itself counts as none.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return int(digits.size() - first);
}

bool ValueFits(const EntryGroup& condition, const QString& value, const FieldDefinition& field)
{
    // Text is measured by its character count as given, blanks included.
    if (!condition.IsNumeric())
        return value.size() <= field.Length();
    const std::optional<Decimal> number = ParseNumber(value);
    // Digits before and after the point count together: 1234.56 has six and does not fit a field
    // of length 5. An unreadable number does not fit either, and a field length below 1 is taken
    // as 1.
    return number && SignificantDigits(*number) <= std::max(field.Length(), 1);
}

bool RangeReversed(const EntryGroup& condition)
{
    const QString first = condition.FirstValue();
    const QString second = condition.SecondValue();
    // Numbers have to be compared by value: 9 to 10 is in order, but as text "9" sorts after "10".
    // If either bound cannot be read, the text comparison below decides.
    if (condition.IsNumeric()) {
        const std::optional<Decimal> a = ParseNumber(first);
        const std::optional<Decimal> b = ParseNumber(second);
        if (a && b)
            return *a > *b;
    }
    return first > second;
}

bool FailsHostName(const QString& name, const LocalizedMessage& label)
{
    // Validate returns a message describing the problem, and an empty one means the name passed.
    return !keel::HostObjectNameRules::Validate(name, label).IsEmpty();
}

} // namespace

void ModelChecker::CheckSelectOmit(const WorkspaceModel& model, Findings& findings)
{
    const QList<EntryGroupList>& statements = model.GroupListsOrEmpty();
    if (statements.isEmpty())
        return;
    const ModelOptions& options = model.Options();
    // Any one of the three is enough: keys of its own, a shared access path or dynamic selection.
    if (model.KeyEntries().isEmpty() && !options.HasAccessPathReference() && !options.DynamicSelect())
        findings.append(Error(RulesNeedKeysKey, {}, {}, true));

    // Counted ahead of the main loop, because the first ALL statement already has to know whether
    // another follows.
    qsizetype allStatements = 0;
    for (const EntryGroupList& statement : statements) {
        if (statement.IsAll())
            ++allStatements;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const EntryGroupList& statement = statements[i];
        if (!statement.IsAll()) {
            if (statement.Conditions().isEmpty())
                findings.append(Error(StatementWithoutConditionsKey, {int(i + 1)}));
            for (const EntryGroup& condition : statement.Conditions())
                CheckCondition(model, condition, findings);
            continue;
        }
        // With ALL first of three statements, index 0 differs from 2 and is reported.
        if (i != statements.size() - 1)
            findings.append(Error(AllNotLastKey));
        if (allStatements > 1)
            findings.append(Error(SeveralAllKey));
    }

    // Without dynamic selection, a join may select only on fields of its primary file. Fields that
    // cannot be found are passed over, since CheckCondition has reported them.
    const TableNodePtr primary = model.PrimaryNode();
    if (model.Source().IsJoin() && !options.DynamicSelect() && primary) {
        bool onSecondary = false;
        for (const EntryGroupList& statement : statements) {
            for (const EntryGroup& condition : statement.Conditions()) {
                const std::optional<ConditionField> field = model.FindConditionField(condition.Field());
                if (field && field->Node != primary)
                    onSecondary = true;
            }
        }
        if (onSecondary)
            findings.append(Error(RuleOnSecondaryFileKey, {}, {}, true));
    }
    // Reached only with statements present, because of the early return at the top.
    if (options.DynamicSelect())
        findings.append(CheckFinding(
            FindingSeverity::Information, LocalizedMessage::Create(QString::fromLatin1(DynamicSelectKey)), {}, false));
}

void ModelChecker::CheckCondition(const WorkspaceModel& model, const EntryGroup& condition, Findings& findings)
{
    const QString& name = condition.Field();
    // Tested before the lookup, so a condition left empty is told apart from one naming an unknown
    // field.
    if (name.trimmed().isEmpty()) {
        findings.append(Error(ConditionFieldBlankKey));
        return;
    }
    const std::optional<ConditionField> found = model.FindConditionField(name);
    if (!found) {
        findings.append(Error(ConditionFieldMissingKey, {name}, name));
        return;
    }
    const FieldDefinition& field = found->Field;
    // A null test compares with no value, so only its operator matters and the value checks are
    // skipped. Case and surrounding blanks are ignored: " eq " passes.
    if (condition.Kind() == ConditionKind::NullTest) {
        const QString op = platform::ToUpperInvariant(condition.Operator().trimmed());
        if (op != u"EQ" && op != u"NE")
            findings.append(Error(NullTestOperatorKey, {name}, name));
        return;
    }
    // A comparison with another field takes precedence over values, so any values on the condition
    // are not looked at.
    if (condition.HasCompareField()) {
        const std::optional<ConditionField> compare = model.FindConditionField(condition.CompareField());
        if (!compare)
            findings.append(Error(CompareFieldMissingKey, {condition.CompareField()}, name));
        else if (!platform::EqualsOrdinalIgnoreCase(field.Type(), compare->Field.Type()))
            findings.append(Error(CompareTypeMismatchKey, {name, condition.CompareField()}, name));
        return;
    }
    const QStringList& values = condition.ValuesOrEmpty();
    // Without values there is nothing to mismatch, and the list and range tests below report the
    // gap. On a mismatch the method returns, because the length and order tests would measure the
    // values by the wrong rule.
    if (!values.isEmpty() && field.IsNumeric() != condition.IsNumeric()) {
        findings.append(
            Error(field.IsNumeric() ? NumericFieldTextValuesKey : TextFieldNumericValuesKey, {name}, name, true));
        return;
    }
    if (condition.Kind() == ConditionKind::ValueList) {
        if (values.isEmpty())
            findings.append(Error(ValueListEmptyKey, {name}, name));
        if (values.size() > MaxListValues)
            findings.append(Error(ValueListTooLongKey, {name, int(values.size()), MaxListValues}, name));
    }
    if (condition.Kind() == ConditionKind::Range) {
        // The size test has to come first, as RangeReversed reads both bounds.
        if (values.size() < 2)
            findings.append(Error(RangeIncompleteKey, {name}, name));
        else if (RangeReversed(condition))
            findings.append(Error(RangeReversedKey, {name}, name));
    }
    // Runs for the remaining condition kinds alike and adds one finding per value that is too
    // long, so a list can give several.
    for (const QString& value : values) {
        if (!ValueFits(condition, value, field))
            findings.append(Error(ValueTooLongKey, {value, name}, name));
    }
}

void ModelChecker::CheckSourceNames(const WorkspaceModel& model, Findings& findings)
{
    const DocumentSource& source = model.Source();
    const LocalizedMessage& fileLabel = keel::HostObjectNameRules::FileLabel();
    if (source.Name().isEmpty() || FailsHostName(source.Name(), fileLabel))
        findings.append(Error(BadFileNameKey, {source.Name()}));
    // An SQL view has no DDS record format to name, so only other sources are tested. The name
    // checked is the one LogicalFileSource writes on the record line.
    if (source.IsNotSqlView() && FailsHostName(source.DisplayText(), fileLabel))
        findings.append(Error(BadRecordFormatKey, {source.DisplayText()}));
    if (source.Text().size() > MaxDescriptionLength)
        findings.append(Error(DescriptionTooLongKey, {int(source.Text().size()), MaxDescriptionLength}));
    if (source.Library().isEmpty() || FailsHostName(source.Library(), keel::HostObjectNameRules::LibraryLabel()))
        findings.append(Error(BadLibraryKey, {source.Library()}));
}

} // namespace loupe
