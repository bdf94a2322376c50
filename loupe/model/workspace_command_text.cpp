/*
 * Builds host commands and SQL statements as plain strings; it sends nothing and keeps no state.
 * The builders that take names check them before joining any text, so a refused name throws and
 * yields no half-built command. A member is written by running three results in order:
 * CreateSourceAlias, then the statements of InsertSourceLines, then DropAliasStatement. The
 * inserts name the alias and not the member, so they write to whatever member the alias stands for
 * at that moment.
 */
#include "loupe/model/workspace_command_text.h"

#include "loupe/model/host_name_roles.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"

#include <QLocale>

namespace loupe {
namespace {

// Checks nothing itself, so callers validate both parts first. The slash form belongs to the host
// commands; CreateSourceAlias joins its names with a dot for SQL.
QString Qualified(const QString& library, const QString& name)
{
    return ModelNames::Normalize(library) + u'/' + ModelNames::Normalize(name);
}

void RequireSourceMember(const QString& library, const QString& sourceFile, const QString& member)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    HostTextRules::RequireName(sourceFile, HostTextRole::SourceFile);
    HostNameRoles::Require(member, HostNameRoles::MemberRoleKey);
}

} // namespace

QString WorkspaceCommandText::Normalize(const QString& text)
{
    return ModelNames::Normalize(text);
}

QString WorkspaceCommandText::EscapeQuotes(const QString& text)
{
    // replace changes the string in place, so it works on a copy: O'Neil becomes O''Neil and the
    // caller's text stays as it was.
    return QString(text).replace(QStringLiteral("'"), QStringLiteral("''"));
}

QString WorkspaceCommandText::Truncate(const QString& text, int maximum)
{
    // QString::left returns the whole string for a negative count; the clamp makes a negative
    // maximum give an empty text instead.
    return text.left(std::max(maximum, 0));
}

QString WorkspaceCommandText::FileCheck(const QString& library, const QString& file)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    HostTextRules::RequireName(file, HostTextRole::FileName);
    return QStringLiteral("CHKOBJ OBJ(") + Qualified(library, file) + QStringLiteral(") OBJTYPE(*FILE)");
}

QString WorkspaceCommandText::MemberCheck(const QString& library, const QString& sourceFile, const QString& member)
{
    RequireSourceMember(library, sourceFile, member);
    return QStringLiteral("CHKOBJ OBJ(") + Qualified(library, sourceFile) + QStringLiteral(") OBJTYPE(*FILE) MBR(")
        + Normalize(member) + u')';
}

QString WorkspaceCommandText::AddMember(
    const QString& library, const QString& sourceFile, const QString& member, const QString& description)
{
    RequireSourceMember(library, sourceFile, member);
    HostTextRules::RequireQuotedText(description, HostTextRole::Description);
    QString command = QStringLiteral("ADDPFM FILE(") + Qualified(library, sourceFile) + QStringLiteral(") MBR(")
        + Normalize(member) + QStringLiteral(") SRCTYPE(") + QLatin1String(SourceType) + u')';
    // Cut first, then double the apostrophes: the limit of 50 counts the characters of the
    // description itself. With an apostrophe as character 50, cutting afterwards could keep one
    // half of a pair, and the closing quote would then be read as part of the text.
    if (!description.isEmpty())
        command += QStringLiteral(" TEXT('") + EscapeQuotes(Truncate(description, MaxDescriptionLength))
            + QStringLiteral("')");
    return command;
}

QString WorkspaceCommandText::RemoveMember(const QString& library, const QString& sourceFile, const QString& member)
{
    RequireSourceMember(library, sourceFile, member);
    return QStringLiteral("RMVM FILE(") + Qualified(library, sourceFile) + QStringLiteral(") MBR(") + Normalize(member)
        + u')';
}

QString WorkspaceCommandText::RenameMember(
    const QString& library, const QString& sourceFile, const QString& member, const QString& newName)
{
    RequireSourceMember(library, sourceFile, member);
    HostNameRoles::Require(newName, HostNameRoles::MemberRoleKey);
    return QStringLiteral("RNMM FILE(") + Qualified(library, sourceFile) + QStringLiteral(") MBR(") + Normalize(member)
        + QStringLiteral(") NEWMBR(") + Normalize(newName) + u')';
}

QString WorkspaceCommandText::CreateSourceAlias(
    const QString& library, const QString& sourceFile, const QString& member)
{
    RequireSourceMember(library, sourceFile, member);
    return QStringLiteral("CREATE ALIAS ") + QLatin1String(WriteAlias) + QStringLiteral(" FOR ") + Normalize(library)
        + u'.' + Normalize(sourceFile) + u'(' + Normalize(member) + u')';
}

QString WorkspaceCommandText::DropAliasStatement()
{
    // InsertHead spells the same alias out again, so a new alias name has to go into both
    // constants.
    return QStringLiteral("DROP ALIAS ") + QLatin1String(WriteAlias);
}

QStringList WorkspaceCommandText::InsertSourceLines(const QStringList& lines, const QDateTime& timestamp)
{
    // The C locale keeps the date in plain digits whatever the user's locale is: 15 March 2024
    // gives 240315.
    const QString date = QLocale::c().toString(timestamp, QLatin1String(DatePattern));
    QStringList statements;
    QString rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line A at index 0 becomes (1.00, 240315, 'A'). Numbering runs on across statements,
        // so a split does not restart it.
        const QString row = u'(' + QString::number(i + 1) + QStringLiteral(".00, ") + date + QStringLiteral(", '")
            + EscapeQuotes(lines[i]) + QStringLiteral("')");
        // The 2 stands for the separator. With 900 characters gathered, a row of 98 makes exactly
        // 1000 and still fits, while one of 99 makes 1001 and starts a new statement. The check
        // for empty rows lets an overlong row through alone, without an empty statement before it.
        // InsertHead is not counted.
        if (!rows.isEmpty() && rows.size() + 2 + row.size() > MaxInsertRows) {
            statements.append(QLatin1String(InsertHead) + rows);
            rows.clear();
        }
        if (!rows.isEmpty())
            rows += QStringLiteral(", ");
        rows += row;
    }
    // Flushes the last group; with no lines at all the result is an empty list.
    if (!rows.isEmpty())
        statements.append(QLatin1String(InsertHead) + rows);
    return statements;
}

QString WorkspaceCommandText::CreateFile(const QString& fileLibrary, const DocumentSource& source)
{
    HostTextRules::RequireName(fileLibrary, HostTextRole::Library);
    HostTextRules::RequireName(source.Library(), HostTextRole::Library);
    HostTextRules::RequireName(source.Name(), HostTextRole::FileName);
    HostTextRules::RequireName(source.SourceFile(), HostTextRole::SourceFile);
    HostTextRules::RequireQuotedText(source.Text(), HostTextRole::Description);
    QString command = QStringLiteral("CRTLF FILE(") + Qualified(fileLibrary, source.Name())
        + QStringLiteral(") SRCFILE(") + Qualified(source.Library(), source.SourceFile()) + QStringLiteral(") SRCMBR(")
        + Normalize(source.Name()) + u')';
    if (!source.Text().isEmpty())
        command += QStringLiteral(" TEXT('") + EscapeQuotes(source.Text()) + QStringLiteral("')");
    return command;
}

QString WorkspaceCommandText::DeleteFile(const QString& library, const QString& file)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    HostTextRules::RequireName(file, HostTextRole::FileName);
    return QStringLiteral("DLTF FILE(") + Qualified(library, file) + u')';
}

} // namespace loupe
