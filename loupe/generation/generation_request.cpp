/*
 * Answers what a generation asks of its request: which generator serves the option, which fields
 * the chosen names stand for, and what text and title the members carry. MemberText cleans the
 * description, BaseName cuts a known opening from it, and TitleFor puts a label in front. The
 * option is looked up in SourceGeneratorRegistry on each use and may find no generator, so the
 * methods that need one test the pointer first. Validate belongs before the fields are resolved,
 * because ResolveFields drops unknown names silently while CheckFieldSelections reports them.
 */
#include "loupe/generation/generation_request.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/fixed_text.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/source_generator.h"
#include "loupe/generation/source_generator_registry.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;

// English and Spanish openings of a member text; the longer of two that share a start first.
constexpr FixedText Prefixes[] = {
    {"Mantenimiento de la ", 20},
    {"Maintenance of file ", 20},
    {"Mantenimiento de los ", 21},
    {"Mantenimiento de las ", 21},
    {"Mantenimiento de ", 17},
    {"Mantenimiento del ", 18},
    {"Maintenance for ", 16},
    {"Maintenance file ", 17},
};
constexpr FixedText TitleSeparator{" - ", 3};

// A line of its own: every control character, line and paragraph separator becomes a blank.
QString OneLine(const QString& text)
{
    // Works on a copy and puts one blank for one character, so the length stays the same and a CR
    // LF pair becomes two blanks.
    QString line = text;
    for (QChar& c : line) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return line;
}

} // namespace

GenerationRequest::GenerationRequest(GenerationTable table, QStringList listFieldNames, QStringList detailFieldNames,
    QString programName, QString displayFileName, QString programLibrary, QString programSourceFile,
    QString displayFileLibrary, QString displayFileSourceFile, GenerationOption option, QString description,
    bool includeCompanion, QString companionName, QString companionLibrary, QString companionSourceFile)
    : m_table(std::move(table))
    , m_listFieldNames(std::move(listFieldNames))
    , m_detailFieldNames(std::move(detailFieldNames))
    , m_programName(std::move(programName))
    , m_displayFileName(std::move(displayFileName))
    , m_programLibrary(std::move(programLibrary))
    , m_programSourceFile(std::move(programSourceFile))
    , m_displayFileLibrary(std::move(displayFileLibrary))
    , m_displayFileSourceFile(std::move(displayFileSourceFile))
    , m_option(option)
    , m_description(std::move(description))
    , m_includeCompanion(includeCompanion)
    , m_companionName(std::move(companionName))
    , m_companionLibrary(std::move(companionLibrary))
    , m_companionSourceFile(std::move(companionSourceFile))
{
}

const QStringList& GenerationRequest::NamePrefixes()
{
    // Built once, on the first call, and shared by reference afterwards. The order matters twice:
    // BaseName takes the first prefix that fits, and MemberText uses the last one as its default.
    static const QStringList prefixes = [] {
        QStringList list;
        for (const FixedText& prefix : Prefixes)
            list.append(prefix.ToString());
        return list;
    }();
    return prefixes;
}

const ISourceGenerator* GenerationRequest::Generator() const
{
    return SourceGeneratorRegistry::Find(m_option);
}

QString GenerationRequest::SourceType() const
{
    const ISourceGenerator* generator = Generator();
    // The fallback gives an answer even for an option without a generator; Validate refuses such a
    // request.
    return generator ? generator->SourceType() : RpgProgram::RpgSourceType.ToString();
}

bool GenerationRequest::UsesIndicatorArea() const
{
    const ISourceGenerator* generator = Generator();
    return generator && generator->UsesIndicatorArea();
}

bool GenerationRequest::SupportsCompanion() const
{
    const ISourceGenerator* generator = Generator();
    return generator && generator->SupportsCompanionMember();
}

bool GenerationRequest::WantsCompanion() const
{
    // An unsupported companion is left out here without an error; Validate tests
    // m_includeCompanion itself and so reports the same case.
    return m_includeCompanion && SupportsCompanion();
}

QString GenerationRequest::MemberText() const
{
    QString text = OneLine(m_description).trimmed();
    // For a file CUSTMAST the default reads "Maintenance file CUSTMAST".
    if (text.isEmpty())
        text = NamePrefixes().last() + m_table.File();
    // The cut can fall just after a blank, so the end is trimmed once more: with a blank as
    // character 50, at most 49 characters remain.
    return platform::TrimEnd(text.left(MemberTextLimit));
}

QString GenerationRequest::BaseName() const
{
    const QString text = MemberText();
    // Case is ignored and the first match ends the search, so "Mantenimiento de la Orden" gives
    // "Orden"; were "Mantenimiento de " tried earlier, "la Orden" would be left. A text that is
    // only a prefix stays whole: MemberText has trimmed its last blank, so "Maintenance for" has
    // 15 characters against the prefix's 16.
    for (const QString& prefix : NamePrefixes()) {
        if (text.size() >= prefix.size() && platform::EqualsOrdinalIgnoreCase(text.left(prefix.size()), prefix))
            return text.mid(prefix.size());
    }
    return text;
}

QString GenerationRequest::TitleFor(const QString& label) const
{
    if (label.isNull())
        throw platform::ArgumentNullError(QStringLiteral("label"));
    // The base name has at most 50 characters and the separator 3, so a label of up to 23 leaves
    // the base name whole; with a longer label its end may be cut off.
    return (label + TitleSeparator + BaseName()).left(TitleLimit);
}

QList<GenerationField> GenerationRequest::ListFields() const
{
    return ResolveFields(m_listFieldNames);
}

QList<GenerationField> GenerationRequest::DetailFields() const
{
    return ResolveFields(m_detailFieldNames);
}

QList<GenerationField> GenerationRequest::ResolveFields(const QStringList& names) const
{
    QList<GenerationField> fields;
    for (const QString& name : names) {
        if (const auto field = m_table.FindField(name))
            fields.append(*field);
    }
    return fields;
}

bool GenerationRequest::NamesEqual(const QString& a, const QString& b)
{
    return ObjectNameRules::Normalize(a) == ObjectNameRules::Normalize(b);
}

bool GenerationRequest::ContainsName(const QStringList& names, const QString& name)
{
    for (const QString& candidate : names) {
        if (NamesEqual(candidate, name))
            return true;
    }
    return false;
}

LocalizedMessage GenerationRequest::Validate() const
{
    const QList<LocalizedMessage>& labels = ObjectNameRules::GenerationLabels();
    // The order must match that of GenerationLabels, since names[i] is checked with labels[i]. The
    // companion's three names stand last, so that checking 9 entries instead of 12 leaves out just
    // those.
    const QString names[] = {m_table.Library(), m_table.File(), m_table.RecordFormat(), m_programName,
        m_displayFileName, m_programLibrary, m_programSourceFile, m_displayFileLibrary, m_displayFileSourceFile,
        m_companionName, m_companionLibrary, m_companionSourceFile};
    const int checked = m_includeCompanion ? 12 : 9;
    for (int i = 0; i < checked; ++i) {
        const LocalizedMessage problem = ObjectNameRules::Validate(names[i], labels[i]);
        if (!problem.IsEmpty())
            return problem;
    }

    // Source files take no part: two members of the same name in one library collide even when
    // they would go to different source files.
    auto collide
        = [](const QString& member1, const QString& library1, const QString& member2, const QString& library2) {
              return NamesEqual(member1, member2) && NamesEqual(library1, library2);
          };
    if (collide(m_programName, m_programLibrary, m_displayFileName, m_displayFileLibrary)
        || (m_includeCompanion
            && (collide(m_companionName, m_companionLibrary, m_programName, m_programLibrary)
                || collide(m_companionName, m_companionLibrary, m_displayFileName, m_displayFileLibrary))))
        return LocalizedMessage::Create(QStringLiteral("Generation.DuplicateMember"));

    // A table without fields has no key fields either, so this test comes first to give the more
    // exact message.
    if (m_table.Fields().isEmpty())
        return LocalizedMessage::Create(QStringLiteral("Generation.NoFields"), {m_table.QualifiedName()});
    if (m_table.KeyFields().isEmpty())
        return LocalizedMessage::Create(QStringLiteral("Generation.NoKeyFields"), {m_table.QualifiedName()});
    const ISourceGenerator* generator = Generator();
    if (!generator)
        return LocalizedMessage::Create(QStringLiteral("Generation.UnknownGenerator"));
    if (m_includeCompanion && !generator->SupportsCompanionMember())
        return LocalizedMessage::Create(QStringLiteral("Generation.CompanionNotSupported"));
    const LocalizedMessage selections = CheckFieldSelections();
    if (!selections.IsEmpty())
        return selections;
    // Runs last, when the generator is known to exist and each selected name to find a field, so
    // ListFields and DetailFields leave nothing out.
    return generator->Validate(*this);
}

LocalizedMessage GenerationRequest::CheckFieldSelections() const
{
    if (m_listFieldNames.isEmpty())
        return LocalizedMessage::Create(QStringLiteral("Generation.NoListFields"));
    if (m_detailFieldNames.isEmpty())
        return LocalizedMessage::Create(QStringLiteral("Generation.NoDetailFields"));
    for (const QStringList* names : {&m_listFieldNames, &m_detailFieldNames}) {
        for (const QString& name : *names) {
            if (!m_table.FindField(name))
                return LocalizedMessage::Create(
                    QStringLiteral("Generation.UnknownField"), {m_table.QualifiedName(), name});
        }
    }
    // Each key must be in both selections. Keys go in table order and the list is tested first, so
    // a key missing from both is reported as not listed.
    for (const GenerationField& key : m_table.KeyFields()) {
        if (!ContainsName(m_listFieldNames, key.Name()))
            return LocalizedMessage::Create(QStringLiteral("Generation.KeyNotListed"), {key.Name()});
        if (!ContainsName(m_detailFieldNames, key.Name()))
            return LocalizedMessage::Create(QStringLiteral("Generation.KeyNotOnDetail"), {key.Name()});
    }
    return LocalizedMessage::Empty();
}

QString GenerationRequest::ToString() const
{
    // MemberText and WantsCompanion are worked out for the output, so this also looks up the
    // generator when a companion is asked for.
    return QStringLiteral("GenerationRequest { Table = %1, ListFieldNames = [%2], DetailFieldNames = [%3], "
                          "ProgramName = %4, DisplayFileName = %5, ProgramLibrary = %6, ProgramSourceFile = %7, "
                          "DisplayFileLibrary = %8, DisplayFileSourceFile = %9, Option = %10, Description = %11, "
                          "IncludeCompanion = %12, CompanionName = %13, CompanionLibrary = %14, "
                          "CompanionSourceFile = %15, MemberText = %16, WantsCompanion = %17 }")
        .arg(m_table.ToString(), m_listFieldNames.join(QStringLiteral(", ")),
            m_detailFieldNames.join(QStringLiteral(", ")), m_programName, m_displayFileName, m_programLibrary,
            m_programSourceFile, m_displayFileLibrary, m_displayFileSourceFile)
        .arg(qint32(m_option))
        .arg(m_description, m_includeCompanion ? QStringLiteral("true") : QStringLiteral("false"), m_companionName,
            m_companionLibrary, m_companionSourceFile, MemberText(),
            WantsCompanion() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace loupe
