#pragma once
// The one boundary check for whatever the data model puts into host commands, DDS and SQL.
// Builders of such texts call it before they build anything; the model checks report the same
// problems, so the user sees them before an operation refuses.
//
//   - a name, trimmed and upper-cased (ASCII letters only: no other letter becomes one), is an
//     IBM i object name: 1 to 10 characters, A-Z, $, # or @ first, then also 0-9 and _; no
//     period, which SQL would read as a qualifier; a qualified reference is NAME or LIB/NAME
//     (a period standing for the slash), each part such a name;
//   - a number written without quotes is an optional sign, digits and at most one decimal
//     point: no blanks, group separators or exponent;
//   - a text written between apostrophes holds no control character, line separator or format
//     character (a zero-width space, a direction override); its apostrophes are doubled where
//     it is written.

#include "loupe/loupe_export.h"
#include "loupe/model/workspace_model.h"
#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QList>
#include <QString>

namespace loupe {

// What a checked text is, for the message that refuses it.
enum class HostTextRole {
    FileName,            // the logical file to create
    Library,             // its library
    SourceFile,          // the source file of its DDS
    RecordFormat,        // its record format
    Description,         // its description
    BasedOnLibrary,      // the library of the based-on files
    RecordText,          // the text of the record format
    SharedFormat,        // the file whose format it shares
    AccessPathReference, // the file whose access path it shares
    AlternateSequence,   // the alternate collating table
    TableName,           // a based-on file
    FieldName,           // a field of a based-on file
    EntryName,           // a field's name in the logical file
    Heading,             // a column heading
    FieldText,           // a field's text
    FormatField,         // a field a derivation reads
    ObjectReference,     // the object a derivation names
    JoinField,           // a field of a join
    DuplicateOrderField, // the field that orders duplicate join rows
    ConditionField,      // the field a select/omit rule tests
    CompareField,        // the field it compares with
    ConditionValue,      // a value it compares with
};

// A text the host would not read as meant. Its message names the role and the value.
class LOUPE_EXPORT HostTextError : public platform::ArgumentError, public platform::IMessageSource {
public:
    explicit HostTextError(platform::LocalizedMessage message);
    const char* TypeName() const noexcept override { return "HostTextError"; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

// One refused text of a model; Target names the entry or the condition's field it belongs
// to, empty for the file as a whole.
struct HostTextProblem {
    platform::LocalizedMessage Message;
    QString Target;

    bool operator==(const HostTextProblem&) const = default;
};

class LOUPE_EXPORT HostTextRules {
public:
    static constexpr int MaxNameLength = 10;

    // {0} the role, {1} the value as given.
    static constexpr const char* BadNameKey = "Model.HostText.BadName";
    static constexpr const char* BadQualifiedNameKey = "Model.HostText.BadQualifiedName";
    static constexpr const char* BadNumberKey = "Model.HostText.BadNumber";
    static constexpr const char* ControlCharacterKey = "Model.HostText.ControlCharacter";

    static platform::LocalizedMessage RoleLabel(HostTextRole role);

    static bool IsName(const QString& name);
    static bool IsQualifiedName(const QString& name);
    static bool IsNumber(const QString& value);
    static bool IsQuotableText(const QString& text);

    // The empty message when the text passes, else the message that refuses it.
    static platform::LocalizedMessage CheckName(const QString& name, const platform::LocalizedMessage& role);
    static platform::LocalizedMessage CheckQualifiedName(const QString& name, const platform::LocalizedMessage& role);
    static platform::LocalizedMessage CheckNumber(const QString& value, const platform::LocalizedMessage& role);
    static platform::LocalizedMessage CheckQuotedText(const QString& text, const platform::LocalizedMessage& role);

    // The same, throwing HostTextError.
    static void RequireName(const QString& name, HostTextRole role);
    static void RequireQualifiedName(const QString& name, HostTextRole role);
    static void RequireNumber(const QString& value, HostTextRole role);
    static void RequireQuotedText(const QString& text, HostTextRole role);

    // Every text of the model that a DDS source, a view statement or a host command writes:
    // the source's names and description, the options' references, the tables, the relations'
    // fields, the included entries' names, headings, texts and derivations, and the
    // select/omit rules' fields and written values. Optional names are checked when given.
    static QList<HostTextProblem> Check(const WorkspaceModel& model);
    // Throws HostTextError with the first problem Check finds.
    static void RequireSafe(const WorkspaceModel& model);
};

} // namespace loupe
