#pragma once
// Everything one generation needs: the data file and its fields, the fields of the list line and
// of the detail panel, the program, display-file and companion members with their libraries and
// source files, the program generator and the member text. Validate answers the first problem
// as a message, or the empty message when the request can be generated.

#include "loupe/generation/generation_option.h"
#include "loupe/generation/generation_records.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

class ISourceGenerator;

class LOUPE_EXPORT GenerationRequest {
public:
    // The host's limit on member texts; titles on the screens are made from it.
    static constexpr int MemberTextLimit = 50;
    static constexpr int TitleLimit = 76;

    GenerationRequest() = default;
    GenerationRequest(GenerationTable table, QStringList listFieldNames, QStringList detailFieldNames,
        QString programName, QString displayFileName, QString programLibrary, QString programSourceFile,
        QString displayFileLibrary, QString displayFileSourceFile, GenerationOption option, QString description,
        bool includeCompanion, QString companionName, QString companionLibrary, QString companionSourceFile);

    const GenerationTable& Table() const { return m_table; }
    const QStringList& ListFieldNames() const { return m_listFieldNames; }
    const QStringList& DetailFieldNames() const { return m_detailFieldNames; }
    const QString& ProgramName() const { return m_programName; }
    const QString& DisplayFileName() const { return m_displayFileName; }
    const QString& ProgramLibrary() const { return m_programLibrary; }
    const QString& ProgramSourceFile() const { return m_programSourceFile; }
    const QString& DisplayFileLibrary() const { return m_displayFileLibrary; }
    const QString& DisplayFileSourceFile() const { return m_displayFileSourceFile; }
    GenerationOption Option() const { return m_option; }
    // As typed; may be null.
    const QString& Description() const { return m_description; }
    bool IncludeCompanion() const { return m_includeCompanion; }
    const QString& CompanionName() const { return m_companionName; }
    const QString& CompanionLibrary() const { return m_companionLibrary; }
    const QString& CompanionSourceFile() const { return m_companionSourceFile; }

    // The texts a member text may start with, cut off by BaseName. The last one starts the
    // member text of a request without a description.
    static const QStringList& NamePrefixes();

    // The registered generator of the option; null when there is none.
    const ISourceGenerator* Generator() const;
    // The generator's member type; the older RPG form's without a generator.
    QString SourceType() const;
    bool UsesIndicatorArea() const;
    bool SupportsCompanion() const;
    // Asked for and possible: this decides whether the companion member is generated.
    bool WantsCompanion() const;
    // The description on one line (control characters become blanks), trimmed, at most 50
    // characters; the default prefix and the file name when it is empty.
    QString MemberText() const;
    // The member text without a leading name prefix.
    QString BaseName() const;
    // "LABEL - BASE NAME", at most 76 characters. A null label is an ArgumentNullError.
    QString TitleFor(const QString& label) const;
    QList<GenerationField> ListFields() const;
    QList<GenerationField> DetailFields() const;
    // The fields the names find, in order; unknown names skipped, repeated ones repeated.
    QList<GenerationField> ResolveFields(const QStringList& names) const;

    static bool NamesEqual(const QString& a, const QString& b);
    static bool ContainsName(const QStringList& names, const QString& name);

    // The first failing check of: the object names, the companion's names when asked for,
    // duplicate targets, fields, key fields, the generator, the companion's support, the
    // field selections and the generator's own check.
    platform::LocalizedMessage Validate() const;
    platform::LocalizedMessage CheckFieldSelections() const;

    // clang-format off
    GenerationRequest WithTable(GenerationTable v) const { auto c = *this; c.m_table = std::move(v); return c; }
    GenerationRequest WithListFieldNames(QStringList v) const { auto c = *this; c.m_listFieldNames = std::move(v); return c; }
    GenerationRequest WithDetailFieldNames(QStringList v) const { auto c = *this; c.m_detailFieldNames = std::move(v); return c; }
    GenerationRequest WithProgramName(QString v) const { auto c = *this; c.m_programName = std::move(v); return c; }
    GenerationRequest WithDisplayFileName(QString v) const { auto c = *this; c.m_displayFileName = std::move(v); return c; }
    GenerationRequest WithProgramLibrary(QString v) const { auto c = *this; c.m_programLibrary = std::move(v); return c; }
    GenerationRequest WithProgramSourceFile(QString v) const { auto c = *this; c.m_programSourceFile = std::move(v); return c; }
    GenerationRequest WithDisplayFileLibrary(QString v) const { auto c = *this; c.m_displayFileLibrary = std::move(v); return c; }
    GenerationRequest WithDisplayFileSourceFile(QString v) const { auto c = *this; c.m_displayFileSourceFile = std::move(v); return c; }
    GenerationRequest WithOption(GenerationOption v) const { auto c = *this; c.m_option = v; return c; }
    GenerationRequest WithDescription(QString v) const { auto c = *this; c.m_description = std::move(v); return c; }
    GenerationRequest WithIncludeCompanion(bool v) const { auto c = *this; c.m_includeCompanion = v; return c; }
    GenerationRequest WithCompanionName(QString v) const { auto c = *this; c.m_companionName = std::move(v); return c; }
    GenerationRequest WithCompanionLibrary(QString v) const { auto c = *this; c.m_companionLibrary = std::move(v); return c; }
    GenerationRequest WithCompanionSourceFile(QString v) const { auto c = *this; c.m_companionSourceFile = std::move(v); return c; }
    // clang-format on

    bool operator==(const GenerationRequest&) const = default;
    QString ToString() const;

private:
    GenerationTable m_table;
    QStringList m_listFieldNames;
    QStringList m_detailFieldNames;
    QString m_programName;
    QString m_displayFileName;
    QString m_programLibrary;
    QString m_programSourceFile;
    QString m_displayFileLibrary;
    QString m_displayFileSourceFile;
    GenerationOption m_option = GenerationOption::FixedRpg;
    QString m_description;
    bool m_includeCompanion = false;
    QString m_companionName;
    QString m_companionLibrary;
    QString m_companionSourceFile;
};

} // namespace loupe
