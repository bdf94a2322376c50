/*
 * Goes through a member's lines once and lists the members they refer to by copy directives, file
 * declarations and calls. Parse skips comment lines and tries CopyDirective, FileDeclaration and
 * Call in that order, taking at most one entry from a line. Names are normalised and checked
 * before they become entries, and a library the line does not give is taken from the source. A set
 * of target keys, carried from line to line, keeps out repeats and the source itself.
 */
#include "loupe/analysis/object_name_list_parser.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/fixed_form_layout.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_language_detector.h"
#include "loupe/analysis/source_text.h"

#include "platform/text.h"

#include <QSet>

namespace loupe {
namespace {

using source_text::TrimStart;

// The display notation of the normalised parts, always in the full form.
QString TargetKey(const QualifiedObjectName& name)
{
    // Normalising each part gives spellings that differ only in ways Normalize removes the same
    // key. Kind and member type are left out of it.
    return ObjectNameRules::Normalize(name.Library()) + u'/' + ObjectNameRules::Normalize(name.SourceFile()) + u'('
        + ObjectNameRules::Normalize(name.Member()) + u')';
}

bool IsCommentLine(const QString& line)
{
    const QString code = TrimStart(line);
    if (code.isEmpty() || code.startsWith(QLatin1String("//")))
        return true;
    // Index 6 is column 7, counted on the untrimmed line; the size test keeps the index in range.
    // An asterisk there marks a comment whatever stands in column 6.
    return line.size() >= 7 && line[6] == u'*';
}

// /COPY or /INCLUDE: LIB/FILE,MBR, FILE,MBR or MBR. True when the line is such a directive,
// whether or not it names a valid member (an invalid one yields no entry and stops the line).
bool CopyDirective(
    const QString& line, int lineNumber, const QualifiedObjectName& source, std::optional<ObjectNameEntry>& entry)
{
    const QString word = source_text::FirstWord(line);
    if (!platform::EqualsOrdinalIgnoreCase(word, QStringLiteral("/COPY"))
        && !platform::EqualsOrdinalIgnoreCase(word, QStringLiteral("/INCLUDE")))
        return false;
    const QStringList pieces = source_text::SplitAtBlanks(source_text::AfterFirstWord(line).trimmed(), 2);
    const QString reference = pieces.isEmpty() ? QString() : pieces[0].trimmed();
    // True with no entry set: the line is used up, and Parse does not search it for files or
    // calls.
    if (reference.isEmpty())
        return true;
    // The source's own place is the default. For a source in LIBA/SRC, MBR means LIBA/SRC(MBR),
    // FILE,MBR means LIBA/FILE(MBR), and LIBB/FILE,MBR replaces both parts.
    QString library = source.Library();
    QString sourceFile = source.SourceFile();
    QString member;
    const qsizetype comma = reference.indexOf(u',');
    if (comma >= 0) {
        member = reference.mid(comma + 1);
        const QString file = reference.left(comma);
        const qsizetype slash = file.indexOf(u'/');
        if (slash >= 0) {
            library = file.left(slash);
            sourceFile = file.mid(slash + 1);
        } else {
            sourceFile = file;
        }
    } else {
        member = reference;
    }
    member = ObjectNameRules::Normalize(member);
    if (ObjectNameRules::IsValid(member)) {
        entry = ObjectNameEntry(ObjectReferenceKind::CopyMember, member,
            QualifiedObjectName(
                ObjectNameRules::Normalize(library), ObjectNameRules::Normalize(sourceFile), member, QString()),
            lineNumber);
    }
    return true;
}

std::optional<ObjectNameEntry> FileDeclaration(
    const QString& line, int lineNumber, SourceLanguage language, const QualifiedObjectName& source)
{
    QString name;
    // In free-form source an F in column 6 is just part of a statement, so the column test is left
    // out there.
    if (language != SourceLanguage::IleRpgFree && FixedColumnText::CharAt(line, 6) == u'F') {
        // RPG II shares the RPG III columns here. ForLanguage would give null for it, so the
        // preset is picked directly: the name is in columns 7 to 14 instead of 7 to 16.
        const bool rpgIII = language == SourceLanguage::RpgII || language == SourceLanguage::RpgIII;
        const FixedFormLayout& layout = rpgIII ? FixedFormLayout::RpgIII() : FixedFormLayout::IleRpg();
        name = ObjectNameRules::Normalize(FixedColumnText::Columns(line, layout.NameFrom(), layout.NameTo()));
    }
    // Reached with an empty name when the line is no F specification or its name columns are
    // blank. A name found in the columns is kept, even if the check below then rejects it.
    if (name.isEmpty()) {
        const QString code = TrimStart(line);
        if (code.startsWith(QLatin1String("DCL-F"), Qt::CaseInsensitive)) {
            QString word = source_text::FirstWord(code.mid(5));
            // The semicolon may touch the name: in DCL-F CUSTMAST; the word still carries it, and
            // it would become part of the name.
            while (word.endsWith(u';'))
                word.chop(1);
            name = ObjectNameRules::Normalize(word);
        }
    }
    if (name.isEmpty() || !ObjectNameRules::IsValid(name))
        return std::nullopt;
    // The declared name becomes the member name, looked for in the third entry of SourceFileNames.
    // That list must keep at least three entries, and its order matters here.
    return ObjectNameEntry(ObjectReferenceKind::DeclaredFile, name,
        QualifiedObjectName(source.Library(), ObjectNameRules::SourceFileNames()[2], name, QString()), lineNumber);
}

// Between words; a word is then split at its parentheses, unless it is a call's extender.
bool IsCallSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u';' || c == u':';
}

bool IsCallWord(const QString& word)
{
    // CALLB is tested apart because CallKeywords leaves it out; Call gives it a kind of its own.
    const QString upper = platform::ToUpperInvariant(word);
    return upper == QLatin1String("CALLB") || ObjectNameListParser::CallKeywords().contains(upper);
}

std::optional<ObjectNameEntry> Call(const QString& line, int lineNumber, const QualifiedObjectName& source)
{
    // The line's pieces between the separators; a call's extender ("CALLP(E)") belongs to the
    // operation, it names nothing that is called.
    QStringList pieces;
    QString current;
    // Ends the current word. CALLP(E) PGMA(X:Y); becomes CALLP, PGMA, X, Y: the extender is
    // dropped whole, while other words break at their parentheses. Without that, E would follow
    // CALLP and be taken for the program.
    const auto take = [&pieces, &current] {
        const QString code = source_text::WithoutExtender(current);
        if (code != current && IsCallWord(code)) {
            pieces.append(code);
        } else {
            QString part;
            // The const view keeps the loop from detaching the string's shared data.
            for (const QChar c : std::as_const(current)) {
                if (c == u'(' || c == u')') {
                    if (!part.isEmpty())
                        pieces.append(part);
                    part.clear();
                } else {
                    part += c;
                }
            }
            if (!part.isEmpty())
                pieces.append(part);
        }
        current.clear();
    };
    for (const QChar c : line) {
        if (IsCallSeparator(c))
            take();
        else
            current += c;
    }
    // The last word has no separator behind it and would otherwise be lost.
    take();
    // Stops one short of the end, since a call word in last place has no name after it.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString word = platform::ToUpperInvariant(pieces[i]);
        ObjectReferenceKind kind;
        if (word == QLatin1String("CALLB"))
            kind = ObjectReferenceKind::BoundCall;
        else if (ObjectNameListParser::CallKeywords().contains(word))
            kind = ObjectReferenceKind::Call;
        else
            continue;
        // Literal names come with their quotes: 'PGMA' must become PGMA before the check.
        const QString name = ObjectNameRules::Normalize(source_text::TrimChars(pieces[i + 1], QStringLiteral("'\"")));
        if (ObjectNameRules::IsValid(name)) {
            // The first call with a valid name ends the search; after an invalid one the loop goes
            // on. A call gives no library or source file, so the target is put beside the source.
            return ObjectNameEntry(
                kind, name, QualifiedObjectName(source.Library(), source.SourceFile(), name, QString()), lineNumber);
        }
    }
    return std::nullopt;
}

} // namespace

ObjectNameEntry::ObjectNameEntry(ObjectReferenceKind kind, QString name, QualifiedObjectName target, qint32 lineNumber)
    : m_kind(kind)
    , m_name(std::move(name))
    , m_target(std::move(target))
    , m_lineNumber(lineNumber)
{
}

QString ObjectNameEntry::KindLabel() const
{
    return KindLabel(m_kind);
}

QString ObjectNameEntry::KindLabel(ObjectReferenceKind kind)
{
    switch (kind) {
    case ObjectReferenceKind::Call:
        return QStringLiteral("Program");
    case ObjectReferenceKind::BoundCall:
        return QStringLiteral("Module");
    case ObjectReferenceKind::CopyMember:
        return QStringLiteral("/COPY");
    case ObjectReferenceKind::DeclaredFile:
        // Leaves the switch for the return below, which also serves values outside the
        // enumeration.
        break;
    }
    return QStringLiteral("IO file");
}

QString ObjectNameEntry::ToString() const
{
    // The kind is written as its number, not as its label.
    return QStringLiteral("ObjectNameEntry { Kind = %1, Name = %2, Target = %3, LineNumber = %4 }")
        .arg(qint32(m_kind))
        .arg(m_name, m_target.Format())
        .arg(m_lineNumber);
}

const QStringList& ObjectNameListParser::CallKeywords()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QStringList keywords = {QStringLiteral("CALL"), QStringLiteral("CALLP")};
    return keywords;
}

QList<ObjectNameEntry> ObjectNameListParser::Parse(const QStringList& lines, const QualifiedObjectName& source)
{
    QList<ObjectNameEntry> result;
    QSet<QString> keys;
    // Entering the source first keeps a member that refers to itself out of its own list.
    keys.insert(TargetKey(source));
    // Detected once for the whole member, as a single line does not tell which column layout
    // applies.
    const SourceLanguage language = SourceLanguageDetector::Detect(source.MemberType(), lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNumber = int(i) + 1;
        if (IsCommentLine(line))
            continue;
        std::optional<ObjectNameEntry> entry;
        if (!CopyDirective(line, lineNumber, source, entry)) {
            entry = FileDeclaration(line, lineNumber, language, source);
            if (!entry)
                entry = Call(line, lineNumber, source);
        }
        // The first mention wins and keeps its kind and line number. As the key has no kind, /COPY
        // ABC followed by CALL 'ABC' yields just the copy entry.
        if (entry && !keys.contains(TargetKey(entry->Target()))) {
            keys.insert(TargetKey(entry->Target()));
            result.append(*entry);
        }
    }
    return result;
}

} // namespace loupe
