#pragma once
// The logic behind the file analysis panel: local source files become members (name from the
// file name, kind from the content and the file name), the members a file refers to are listed
// and checked against the loaded ones, and the analysis request is built for a backend.

#include "loupe/ai/analysis_request.h"
#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace loupe {

enum class SourceMemberKind : qint32 {
    Unknown = 0,
    Rpg = 1,
    Cobol = 2,
    Cl = 3,
    DisplayFile = 4,
    PhysicalFile = 5,
    LogicalFile = 6,
    PrinterFile = 7,
    Sql = 8,
};

// One loaded source file as a member.
class LOUPE_EXPORT SourceMemberRef {
public:
    SourceMemberRef(QString path, QString memberName, SourceMemberKind kind, QStringList lines);

    const QString& Path() const { return m_path; }
    // Upper case.
    const QString& MemberName() const { return m_memberName; }
    SourceMemberKind Kind() const { return m_kind; }
    const QStringList& Lines() const { return m_lines; }

    // clang-format off
    SourceMemberRef WithKind(SourceMemberKind v) const { auto c = *this; c.m_kind = v; return c; }
    // clang-format on

    // The member alone: a local file has no library and no source file.
    QualifiedObjectName QualifiedName() const;

    bool operator==(const SourceMemberRef&) const = default;
    QString ToString() const;

private:
    QString m_path;
    QString m_memberName;
    SourceMemberKind m_kind;
    QStringList m_lines;
};

class LOUPE_EXPORT AnalysisTextTables {
public:
    // The nine kinds in their display order.
    static const QList<SourceMemberKind>& MemberKinds();
    static QString KindLabel(SourceMemberKind kind);
    // The usual member types of the kind.
    static QString KindHint(SourceMemberKind kind);
    // COBOL and CL members have their own request kinds; every other kind is a source member.
    static AnalysisKind ToAnalysisKind(SourceMemberKind kind);
};

// The fixed texts the classification and the reference extraction look for, from the usual
// keywords, statements, member types and source-file names of each kind.
struct LOUPE_EXPORT SourceMarkers {
    QStringList LogicalFile;
    QStringList PrinterFile;
    QStringList DisplayFile;
    QStringList Cobol;
    // The words that open and close a CL program, and commands only CL has.
    QStringList ClProgramWords;
    QStringList ClCommands;
    // Evidence of RPG, and of RPG rather than SQL.
    QStringList Rpg;
    QStringList RpgLines;
    // File-name parts that make RPG-like text SQL.
    QStringList SqlNames;
    // Evidence of free-form RPG, told apart before the SQL rule, and its member extensions.
    QStringList FreeFormRpg;
    QStringList FreeFormRpgExtensions;
    // Member types and source files by kind, for the file-name rule.
    QList<QPair<QString, SourceMemberKind>> FileNames;
    QString CobolCall;
    QString CobolAssign;
    QString CobolFormatCopy;
    QString CobolCopyOf;
    // CL parameters that name an object, in the order they are read.
    QStringList ClParameters;
    QString ClCall;
    QString ClProgramParameter;
    QString ClCommentOpener;
};

class LOUPE_EXPORT SourceMemberWorkflow {
public:
    static const SourceMarkers& Markers();

    // A UTF-8 byte-order mark is dropped; bytes that are not strict UTF-8 are read as
    // ISO-8859-1. Split at every line ending, trailing blank lines dropped, each line without
    // trailing white space.
    static QStringList DecodeLines(const QByteArray& bytes);
    static SourceMemberRef FromFile(const QString& path, const QStringList& lines);
    // The file name up to its first full stop, trimmed and upper-cased; not checked.
    static QString MemberNameFromPath(const QString& path);
    static SourceMemberKind Classify(const QString& path, const QStringList& lines);

    // The valid host names the member refers to, once each, without its own name: called
    // programs, assigned and copied files (COBOL), program, file and data-area parameters (CL),
    // or the reference list of an RPG member.
    static QStringList ReferencedNames(const SourceMemberRef& member);
    // The referenced names no loaded member has, compared ignoring case.
    static QStringList MissingReferences(const SourceMemberRef& member, const QList<SourceMemberRef>& loaded);
    // The request for the member with the related members sent along (each noted with its kind).
    // Its second name is the member in the usual source file of its kind in a placeholder
    // library, so that it differs from the member (whose library is empty) and passes Validate.
    static SourceAnalysisRequest BuildRequest(const SourceMemberRef& member, const QList<SourceMemberRef>& related,
        const QString& instructions, const QString& background, const QString& focus, const QString& constraints,
        const QStringList& remarks);
    // Where fixes of a member of this name and kind would go.
    static QualifiedObjectName RelatedTarget(const QString& memberName, SourceMemberKind kind);
    static QString UsualSourceFile(SourceMemberKind kind);

    static bool SameName(const QString& a, const QString& b);
    // A line with an asterisk in column 7 never matches; else the line contains the marker,
    // ignoring case.
    static bool ContainsMarker(const QString& line, const QString& marker);
    // The text after the keyword's first occurrence, up to a separator.
    static QString WordAfter(const QString& line, const QString& keyword);
    static QStringList CobolReferences(const QStringList& lines);
    static QStringList ClReferences(const QStringList& lines);
};

} // namespace loupe
