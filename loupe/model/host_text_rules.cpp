/*
 * Decides whether names, numbers and quoted texts can go into host commands, DDS and SQL, and
 * turns each refusal into a localized message. The checks come in three layers: an Is function
 * gives the verdict, a Check function turns a false verdict into a message holding the role's
 * label and the value, and a Require function throws that message as HostTextError. Check on a
 * whole model sends its texts through the same Check functions by way of ModelWalk and collects
 * the refusals, while RequireSafe throws the first of them. Nothing is kept between calls, and an
 * empty message means that the text passed.
 */
#include "loupe/model/host_text_rules.h"

#include "platform/object_name.h"

namespace loupe {

using platform::LocalizedMessage;

namespace {

// clang-format off
constexpr const char* FileNameRoleKey            = "Model.Role.FileName";
constexpr const char* LibraryRoleKey             = "Model.Role.Library";
constexpr const char* SourceFileRoleKey          = "Model.Role.SourceFile";
constexpr const char* RecordFormatRoleKey        = "Model.Role.RecordFormat";
constexpr const char* DescriptionRoleKey         = "Model.Role.Description";
constexpr const char* BasedOnLibraryRoleKey      = "Model.Role.BasedOnLibrary";
constexpr const char* RecordTextRoleKey          = "Model.Role.RecordText";
constexpr const char* SharedFormatRoleKey        = "Model.Role.SharedFormat";
constexpr const char* AccessPathReferenceRoleKey = "Model.Role.AccessPathReference";
constexpr const char* AlternateSequenceRoleKey   = "Model.Role.AlternateSequence";
constexpr const char* TableNameRoleKey           = "Model.Role.TableName";
constexpr const char* FieldNameRoleKey           = "Model.Role.FieldName";
constexpr const char* EntryNameRoleKey           = "Model.Role.EntryName";
constexpr const char* HeadingRoleKey             = "Model.Role.Heading";
constexpr const char* FieldTextRoleKey           = "Model.Role.FieldText";
constexpr const char* FormatFieldRoleKey         = "Model.Role.FormatField";
constexpr const char* ObjectReferenceRoleKey     = "Model.Role.ObjectReference";
constexpr const char* JoinFieldRoleKey           = "Model.Role.JoinField";
constexpr const char* DuplicateOrderFieldRoleKey = "Model.Role.DuplicateOrderField";
constexpr const char* ConditionFieldRoleKey      = "Model.Role.ConditionField";
constexpr const char* CompareFieldRoleKey        = "Model.Role.CompareField";
constexpr const char* ConditionValueRoleKey      = "Model.Role.ConditionValue";
// clang-format on

const char* RoleKey(HostTextRole role)
{
    // clang-format off
    switch (role) {
    // The switch has no default label, so a compiler can warn about a role added without a case
    // here. The return after it only serves a value that matches no enumerator.
    case HostTextRole::FileName:            return FileNameRoleKey;
    case HostTextRole::Library:             return LibraryRoleKey;
    case HostTextRole::SourceFile:          return SourceFileRoleKey;
    case HostTextRole::RecordFormat:        return RecordFormatRoleKey;
    case HostTextRole::Description:         return DescriptionRoleKey;
    case HostTextRole::BasedOnLibrary:      return BasedOnLibraryRoleKey;
    case HostTextRole::RecordText:          return RecordTextRoleKey;
    case HostTextRole::SharedFormat:        return SharedFormatRoleKey;
    case HostTextRole::AccessPathReference: return AccessPathReferenceRoleKey;
    case HostTextRole::AlternateSequence:   return AlternateSequenceRoleKey;
    case HostTextRole::TableName:           return TableNameRoleKey;
    case HostTextRole::FieldName:           return FieldNameRoleKey;
    case HostTextRole::EntryName:           return EntryNameRoleKey;
    case HostTextRole::Heading:             return HeadingRoleKey;
    case HostTextRole::FieldText:           return FieldTextRoleKey;
    case HostTextRole::FormatField:         return FormatFieldRoleKey;
    case HostTextRole::ObjectReference:     return ObjectReferenceRoleKey;
    case HostTextRole::JoinField:           return JoinFieldRoleKey;
    case HostTextRole::DuplicateOrderField: return DuplicateOrderFieldRoleKey;
    case HostTextRole::ConditionField:      return ConditionFieldRoleKey;
    case HostTextRole::CompareField:        return CompareFieldRoleKey;
    case HostTextRole::ConditionValue:      return ConditionValueRoleKey;
    }
    // clang-format on
    return ConditionValueRoleKey;
}

// A name as the rule set of the data model reads it: upper-cased in ASCII only, and no period,
// which SQL would read as a qualifier (a file A.B in MYLIB becomes MYLIB.A.B).
bool IsModelName(const QString& name, platform::ObjectNameRole role)
{
    // Only the verdict survives: whichever fault the platform check reports, the caller sees
    // false, so the refusal cannot say which part of the rule the name broke.
    return platform::CheckObjectName(name, platform::ObjectNameRuleSets::HostTextRules, role).fault
        == platform::ObjectNameFault::None;
}

// The role is nested as a message inside a QVariant, not as finished text, and becomes argument
// {0}. The value follows as {1}, untrimmed, so stray blanks in it are still there to be shown.
LocalizedMessage Refusal(const char* key, const LocalizedMessage& role, const QString& value)
{
    return LocalizedMessage::Create(QString::fromLatin1(key), {QVariant::fromValue(role), value});
}

void ThrowIfRefused(const LocalizedMessage& message)
{
    if (!message.IsEmpty())
        throw HostTextError(message);
}

// Walks the model in the order its texts are written and keeps every refusal.
class ModelWalk {
public:
    // In the order of the walk. RequireSafe reports the front element, so moving a step of the
    // walk can change which problem the user is told about first.
    QList<HostTextProblem> problems;

    void Name(const QString& name, HostTextRole role, const QString& target = {})
    {
        Keep(HostTextRules::CheckName(name, HostTextRules::RoleLabel(role)), target);
    }
    void OptionalName(const QString& name, HostTextRole role, const QString& target = {})
    {
        // Trimming serves the blank test alone; Name gets the text as given. A blank optional name
        // counts as not given, whereas Name itself would pass it on to the rule.
        if (!name.trimmed().isEmpty())
            Name(name, role, target);
    }
    void OptionalQualifiedName(const QString& name, HostTextRole role, const QString& target = {})
    {
        if (!name.trimmed().isEmpty())
            Keep(HostTextRules::CheckQualifiedName(name, HostTextRules::RoleLabel(role)), target);
    }
    void Quoted(const QString& text, HostTextRole role, const QString& target = {})
    {
        Keep(HostTextRules::CheckQuotedText(text, HostTextRules::RoleLabel(role)), target);
    }
    void Number(const QString& value, HostTextRole role, const QString& target)
    {
        Keep(HostTextRules::CheckNumber(value, HostTextRules::RoleLabel(role)), target);
    }

private:
    void Keep(const LocalizedMessage& message, const QString& target)
    {
        // The walk goes on after a refusal, so one bad name does not hide the problems behind it.
        if (!message.IsEmpty())
            problems.append({message, target});
    }
};

void WalkEntry(ModelWalk& walk, const ModelEntry& entry)
{
    // Problems of this entry are filed under its effective name, even when the refused text is its
    // field name or one of the fields it derives from.
    const QString target = entry.EffectiveName();
    walk.Name(entry.FieldName(), HostTextRole::FieldName, target);
    walk.OptionalName(entry.Name(), HostTextRole::EntryName, target);
    walk.Quoted(entry.Heading(), HostTextRole::Heading, target);
    walk.Quoted(entry.Text(), HostTextRole::FieldText, target);
    const FormatSpec& format = entry.Format();
    switch (format.Kind()) {
    // A concatenation has each of its fields checked, a substring just its first.
    case FormatKind::Concatenation:
        for (const QString& field : format.FieldsOrEmpty())
            walk.Name(field, HostTextRole::FormatField, target);
        break;
    case FormatKind::Substring:
        // front() on an empty list is undefined, so a substring without a field is passed over and
        // adds no problem.
        if (!format.FieldsOrEmpty().isEmpty())
            walk.Name(format.FieldsOrEmpty().front(), HostTextRole::FormatField, target);
        break;
    case FormatKind::ObjectReference:
        walk.OptionalQualifiedName(format.ObjectName(), HostTextRole::ObjectReference, target);
        break;
    case FormatKind::None:
        break;
    }
}

void WalkCondition(ModelWalk& walk, const EntryGroup& condition)
{
    const QString target = condition.Field();
    walk.Name(condition.Field(), HostTextRole::ConditionField, target);
    const ConditionKind kind = condition.Kind();
    // A value list, a range and a null test have no compare field to check, so one still set on
    // such a condition is ignored. The values below are checked for every kind.
    const bool comparison
        = kind != ConditionKind::ValueList && kind != ConditionKind::Range && kind != ConditionKind::NullTest;
    if (comparison && condition.HasCompareField())
        walk.Name(condition.CompareField(), HostTextRole::CompareField, target);
    // A numeric value is held to the strict number rule because it is written without quotes: "1
    // OR 1=1" is refused at its first blank. Other values stand between apostrophes, where blanks
    // and words are plain text.
    for (const QString& value : condition.WrittenValues()) {
        if (condition.IsNumeric())
            walk.Number(value, HostTextRole::ConditionValue, target);
        else
            walk.Quoted(value, HostTextRole::ConditionValue, target);
    }
}

} // namespace

// The base class is initialized before m_message, so Key() is read while the message is still
// whole; the move comes after it. The base keeps just the key, and UserMessage returns the full
// message with its role and value.
HostTextError::HostTextError(LocalizedMessage message)
    : platform::ArgumentError(message.Key())
    , m_message(std::move(message))
{
}

LocalizedMessage HostTextRules::RoleLabel(HostTextRole role)
{
    return LocalizedMessage::Create(QString::fromLatin1(RoleKey(role)));
}

bool HostTextRules::IsName(const QString& name)
{
    // The platform's File role applies to every single name. A HostTextRole picks the label in the
    // message, not the rule.
    return IsModelName(name, platform::ObjectNameRole::File);
}

bool HostTextRules::IsQualifiedName(const QString& name)
{
    // NAME or LIB/NAME, a period standing for the slash; no blank around a part.
    QString text = name.trimmed();
    // Both separators count alike after this: "MYLIB.ORDERS" and "MYLIB/ORDERS" each give two
    // parts, while "A.B/C" gives three and is refused. It has to come before the split, since a
    // period left inside a part would fail the name rule.
    text.replace(u'.', u'/');
    const QStringList parts = text.split(u'/');
    if (parts.size() > 2)
        return false;
    // split keeps empty parts, so "/ORDERS" gives "" and "ORDERS", and the empty one must face the
    // name rule too.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool library = parts.size() == 2 && i == 0;
        // The outer blanks are already gone, so this catches those beside the slash: "LIB / FILE"
        // splits into "LIB " and " FILE", and the first already differs from its trimmed form.
        if (parts[i] != parts[i].trimmed()
            || !IsModelName(parts[i], library ? platform::ObjectNameRole::Library : platform::ObjectNameRole::File))
            return false;
    }
    return true;
}

// Nothing is trimmed or converted, so " 5" is refused and the length has no limit. "-12.5", "5."
// and ".5" pass; "1.2.3" fails at the second point and "1E5" at the letter.
bool HostTextRules::IsNumber(const QString& value)
{
    qsizetype i = 0;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < value.size(); ++i) {
        // The comparison admits the ASCII digits alone; QChar::isDigit would also accept the
        // digits of other scripts.
        const QChar c = value[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    // A lone sign, a lone point and the empty text get through the loop without a digit and are
    // refused here.
    return digits;
}

bool HostTextRules::IsQuotableText(const QString& text)
{
    // Looking at single UTF-16 units is enough for these three categories, as none of their
    // characters needs a surrogate pair. Tabs and line feeds are control characters and are
    // refused; ordinary blanks and apostrophes pass.
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    // A format character (a zero-width space, a direction override) shows as nothing and
    // makes the text read otherwise than it is written.
    return !platform::HasFormatCharacter(text);
}

LocalizedMessage HostTextRules::CheckName(const QString& name, const LocalizedMessage& role)
{
    // The label arrives as a message and not as a HostTextRole, so a caller can name the text in
    // words that have no role.
    return IsName(name) ? LocalizedMessage::Empty() : Refusal(BadNameKey, role, name);
}

LocalizedMessage HostTextRules::CheckQualifiedName(const QString& name, const LocalizedMessage& role)
{
    return IsQualifiedName(name) ? LocalizedMessage::Empty() : Refusal(BadQualifiedNameKey, role, name);
}

LocalizedMessage HostTextRules::CheckNumber(const QString& value, const LocalizedMessage& role)
{
    return IsNumber(value) ? LocalizedMessage::Empty() : Refusal(BadNumberKey, role, value);
}

LocalizedMessage HostTextRules::CheckQuotedText(const QString& text, const LocalizedMessage& role)
{
    return IsQuotableText(text) ? LocalizedMessage::Empty() : Refusal(ControlCharacterKey, role, text);
}

void HostTextRules::RequireName(const QString& name, HostTextRole role)
{
    // Returns silently when the name passes; nothing is trimmed or upper-cased for the caller, who
    // still has to normalize the name when writing it.
    ThrowIfRefused(CheckName(name, RoleLabel(role)));
}

void HostTextRules::RequireQualifiedName(const QString& name, HostTextRole role)
{
    ThrowIfRefused(CheckQualifiedName(name, RoleLabel(role)));
}

void HostTextRules::RequireNumber(const QString& value, HostTextRole role)
{
    ThrowIfRefused(CheckNumber(value, RoleLabel(role)));
}

void HostTextRules::RequireQuotedText(const QString& text, HostTextRole role)
{
    ThrowIfRefused(CheckQuotedText(text, RoleLabel(role)));
}

// The source comes first, then the record format and options, the tables, the joins, the entries
// and last the conditions. Only entries and conditions give a target.
QList<HostTextProblem> HostTextRules::Check(const WorkspaceModel& model)
{
    ModelWalk walk;
    const DocumentSource& source = model.Source();
    walk.Name(source.Name(), HostTextRole::FileName);
    walk.Name(source.Library(), HostTextRole::Library);
    // An SQL view is made without a source member.
    if (source.IsSqlView())
        walk.OptionalName(source.SourceFile(), HostTextRole::SourceFile);
    else
        walk.Name(source.SourceFile(), HostTextRole::SourceFile);
    walk.OptionalName(source.Format(), HostTextRole::RecordFormat);
    walk.Quoted(source.Text(), HostTextRole::Description);

    // This library may be blank, unlike the source's own library above, which is checked in any
    // case.
    walk.OptionalName(model.Library(), HostTextRole::BasedOnLibrary);
    walk.Quoted(model.RecordText(), HostTextRole::RecordText);
    walk.OptionalQualifiedName(model.SharedFormat(), HostTextRole::SharedFormat);
    walk.OptionalQualifiedName(model.Options().AccessPathReference(), HostTextRole::AccessPathReference);
    walk.OptionalQualifiedName(model.Options().AlternateSequence(), HostTextRole::AlternateSequence);

    for (const TableNodePtr& node : model.Tables())
        walk.Name(node->Name(), HostTextRole::TableName);
    for (const RelationLinkPtr& relation : model.Relations()) {
        // Both sides of a pair are checked, so one pair can add two problems.
        for (const FieldPair& pair : relation->Pairs()) {
            walk.Name(pair.Left(), HostTextRole::JoinField);
            walk.Name(pair.Right(), HostTextRole::JoinField);
        }
        walk.OptionalName(relation->DuplicateOrder(), HostTextRole::DuplicateOrderField);
    }
    // Entries that are not included are not looked at, so a bad name in one of them does not
    // refuse the model.
    for (const ModelEntryPtr& entry : model.IncludedFields())
        WalkEntry(walk, *entry);
    for (const EntryGroupList& statement : model.GroupListsOrEmpty()) {
        for (const EntryGroup& condition : statement.Conditions())
            WalkCondition(walk, condition);
    }
    return walk.problems;
}

void HostTextRules::RequireSafe(const WorkspaceModel& model)
{
    // The whole model is walked even though one problem is enough to throw, which keeps the
    // refusal equal to the first entry of the list Check returns.
    const QList<HostTextProblem> problems = Check(model);
    if (!problems.isEmpty())
        throw HostTextError(problems.front().Message);
}

} // namespace loupe
