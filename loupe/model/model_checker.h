/*
 * Declares a stateless checker: CheckAll is the single entry point, and the private steps share
 * nothing but the findings list it passes by reference. The string constants are message keys,
 * resolved through LocalizedMessage with arguments supplied where the finding is made. A message
 * text therefore depends on the number and order of the arguments at that place, and the two have
 * to change together.
 */
#pragma once
// The checks the user runs on a workspace model: every rule the join logical file breaks
// comes back as a finding, in a fixed order, never as a failure. A join model runs the
// structure, key, pair-type, name, join-kind and many-to-many checks; any other kind the
// single-table check instead; then every model the options, derivations, key switches,
// select/omit rules and source names, and last the texts HostTextRules refuses.

#include "loupe/loupe_export.h"
#include "loupe/model/check_finding.h"
#include "loupe/model/workspace_model.h"

#include <QList>

namespace loupe {

class LOUPE_EXPORT ModelChecker {
public:
    // The limit itself is allowed: 32 tables pass and 33 are reported.
    static constexpr int MaxJoinTables = 32;
    // Applies to value-list conditions only; 100 values pass and 101 are reported.
    static constexpr int MaxListValues = 100;
    // Measured with QString::size(), so in UTF-16 units, on the untrimmed text.
    static constexpr int MaxDescriptionLength = 50;
    // Between table and field in the pair-type warning: CUST.CUSTNO.
    static constexpr char16_t FieldQualifier = u'.';

    // Single table.
    static constexpr const char* NoTablesKey = "Model.Check.NoTables";
    // Takes the number of tables. The field check still runs after it.
    static constexpr const char* SeveralTablesKey = "Model.Check.SeveralTables";
    // Information, not an error.
    static constexpr const char* NoFieldsKey = "Model.Check.NoFields";
    // Join structure.
    static constexpr const char* TooFewTablesKey = "Model.Check.TooFewTables";
    static constexpr const char* NoPrimaryKey = "Model.Check.NoPrimary";
    // Takes the number of tables, then MaxJoinTables.
    static constexpr const char* TooManyTablesKey = "Model.Check.TooManyTables";
    // Takes the table that was not reached, then the primary.
    static constexpr const char* UnreachableTableKey = "Model.Check.UnreachableTable";
    // Takes the two tables of the relation, from before to.
    static constexpr const char* RedundantRelationKey = "Model.Check.RedundantRelation";
    // Takes the key's effective name, the primary's name and the underlying field name; the last
    // differs from the first when the field is renamed.
    static constexpr const char* KeyNotOnPrimaryKey = "Model.Check.KeyNotOnPrimary";
    // Takes the qualified field and its type for the left side, then the same for the right.
    static constexpr const char* PairTypeMismatchKey = "Model.Check.PairTypeMismatch";
    // Takes the shared name, the table that had it first and the table that repeats it.
    static constexpr const char* DuplicateNameKey = "Model.Check.DuplicateName";
    static constexpr const char* NoJoinFieldsKey = "Model.Check.NoJoinFields";
    static constexpr const char* MixedJoinKindsKey = "Model.Check.MixedJoinKinds";
    static constexpr const char* ManyToManyKey = "Model.Check.ManyToMany";
    // Options.
    static constexpr const char* UniqueWithDuplicateOrderKey = "Model.Check.UniqueWithDuplicateOrder";
    static constexpr const char* AccessPathWithKeysKey = "Model.Check.AccessPathWithKeys";
    static constexpr const char* AccessPathWithRulesKey = "Model.Check.AccessPathWithRules";
    // Derivations and key switches.
    static constexpr const char* DerivedFieldBothKey = "Model.Check.DerivedFieldBoth";
    // Raised only when the model's source is an SQL view.
    static constexpr const char* ObjectReferenceInViewKey = "Model.Check.ObjectReferenceInView";
    static constexpr const char* ConcatenationTooShortKey = "Model.Check.ConcatenationTooShort";
    static constexpr const char* DerivationFieldMissingKey = "Model.Check.DerivationFieldMissing";
    // Covers a length of 0 or less as well as an end beyond the source field.
    static constexpr const char* SubstringOutOfRangeKey = "Model.Check.SubstringOutOfRange";
    static constexpr const char* SignConflictKey = "Model.Check.SignConflict";
    static constexpr const char* DigitZoneConflictKey = "Model.Check.DigitZoneConflict";
    // Select/omit statements.
    static constexpr const char* RulesNeedKeysKey = "Model.Check.RulesNeedKeys";
    // Takes the statement's place, counted from 1.
    static constexpr const char* StatementWithoutConditionsKey = "Model.Check.StatementWithoutConditions";
    // Raised for an ALL statement with any statement after it.
    static constexpr const char* AllNotLastKey = "Model.Check.AllNotLast";
    // Raised once per ALL statement, so two of them give two findings.
    static constexpr const char* SeveralAllKey = "Model.Check.SeveralAll";
    // Raised at most once per model, however many conditions are concerned.
    static constexpr const char* RuleOnSecondaryFileKey = "Model.Check.RuleOnSecondaryFile";
    // Information, given only when the model also has select/omit statements.
    static constexpr const char* DynamicSelectKey = "Model.Check.DynamicSelect";
    // One condition.
    static constexpr const char* ConditionFieldBlankKey = "Model.Check.ConditionFieldBlank";
    static constexpr const char* ConditionFieldMissingKey = "Model.Check.ConditionFieldMissing";
    static constexpr const char* NullTestOperatorKey = "Model.Check.NullTestOperator";
    static constexpr const char* CompareFieldMissingKey = "Model.Check.CompareFieldMissing";
    // Compares the type alone; different lengths are accepted.
    static constexpr const char* CompareTypeMismatchKey = "Model.Check.CompareTypeMismatch";
    static constexpr const char* NumericFieldTextValuesKey = "Model.Check.NumericFieldTextValues";
    static constexpr const char* TextFieldNumericValuesKey = "Model.Check.TextFieldNumericValues";
    static constexpr const char* ValueListEmptyKey = "Model.Check.ValueListEmpty";
    static constexpr const char* ValueListTooLongKey = "Model.Check.ValueListTooLong";
    static constexpr const char* RangeIncompleteKey = "Model.Check.RangeIncomplete";
    // Tested only once the range has both values; equal bounds are not reversed.
    static constexpr const char* RangeReversedKey = "Model.Check.RangeReversed";
    // Also reported for a numeric value that cannot be read as a number.
    static constexpr const char* ValueTooLongKey = "Model.Check.ValueTooLong";
    // Source names.
    static constexpr const char* BadFileNameKey = "Model.Check.BadFileName";
    // Not raised for an SQL view.
    static constexpr const char* BadRecordFormatKey = "Model.Check.BadRecordFormat";
    static constexpr const char* DescriptionTooLongKey = "Model.Check.DescriptionTooLong";
    // Covers an empty library name as well as one that breaks the naming rules.
    static constexpr const char* BadLibraryKey = "Model.Check.BadLibrary";

    // The findings in the order the checks add them; empty when nothing was found.
    static QList<CheckFinding> CheckAll(const WorkspaceModel& model);

private:
    using Findings = QList<CheckFinding>;
    static void CheckSingleTable(const WorkspaceModel& model, Findings& findings);
    // Must run before the other join steps, which stay silent about a missing primary and rely on
    // it being reported here.
    static void CheckJoinStructure(const WorkspaceModel& model, Findings& findings);
    static void CheckKeysOnPrimary(const WorkspaceModel& model, Findings& findings);
    static void CheckPairTypes(const WorkspaceModel& model, Findings& findings);
    static void CheckDuplicateNames(const WorkspaceModel& model, Findings& findings);
    static void CheckJoinKinds(const WorkspaceModel& model, Findings& findings);
    static void CheckManyToMany(const WorkspaceModel& model, Findings& findings);
    static void CheckOptions(const WorkspaceModel& model, Findings& findings);
    static void CheckFormats(const WorkspaceModel& model, Findings& findings);
    static void CheckKeySwitches(const WorkspaceModel& model, Findings& findings);
    // Looks at the statements as a whole and calls CheckCondition for the conditions of those that
    // are not ALL.
    static void CheckSelectOmit(const WorkspaceModel& model, Findings& findings);
    // Goes from the field to the operator or values and returns at the first stage that leaves the
    // later ones without meaning.
    static void CheckCondition(const WorkspaceModel& model, const EntryGroup& condition, Findings& findings);
    static void CheckSourceNames(const WorkspaceModel& model, Findings& findings);
    static void CheckHostTexts(const WorkspaceModel& model, Findings& findings);
};

} // namespace loupe
