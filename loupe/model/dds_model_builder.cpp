/*
 * Reduces the source of a join logical file to one value object. The parser first turns the lines
 * into record formats, and the first format with JFILE supplies everything but file-level TEXT and
 * JDFTVAL. File positions count from 1, and 0 means that no file was found, so JFILE has to be
 * read before any join or field is resolved. Source line numbers tie the rest together: they
 * separate ordinary fields from select/omit lines, and they pair each S or O statement with its
 * comparisons. Nothing is kept between calls.
 */
#include "loupe/model/dds_model_builder.h"

#include "loupe/model/dds_keyword_text.h"
#include "loupe/model/dds_parser.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"
#include "loupe/model/record_text.h"
#include "platform/text.h"

#include <limits>
#include <map>
#include <set>

namespace loupe {
namespace {

constexpr QChar QualifierSeparator = u'/';
constexpr QChar Apostrophe = u'\'';

bool Named(const DdsKeyword& keyword, const char* name)
{
    return platform::EqualsOrdinalIgnoreCase(keyword.Name(), QString::fromLatin1(name));
}

// The keyword as a source would write it: quoted arguments between apostrophes again.
QString AsWritten(const DdsKeyword& keyword)
{
    // Without arguments the bare name is enough, so DESCEND does not come out as DESCEND().
    if (keyword.Arguments().isEmpty())
        return keyword.Name();
    QStringList arguments;
    for (qsizetype i = 0; i < keyword.Arguments().size(); ++i) {
        QString argument = keyword.Arguments()[i];
        // The parser has removed the outer apostrophes and made doubled ones single, so both are
        // put back: Buyer's becomes 'Buyer''s'. The replacement works on a copy, and the keyword
        // stays as it was.
        if (keyword.IsQuoted(i))
            argument = Apostrophe + argument.replace(Apostrophe, QStringLiteral("''")) + Apostrophe;
        arguments.append(argument);
    }
    return keyword.Name() + u'(' + arguments.join(u' ') + u')';
}

// Matches the markers the parser leaves for S and O statements, which carry the statement's field
// name, if any, as their argument.
bool IsMark(const DdsKeyword& keyword)
{
    return Named(keyword, "SELECT") || Named(keyword, "OMIT");
}

// Both spellings carry an operator as their first argument, unlike VALUES and RANGE, whose
// arguments are all values.
bool IsCompare(const DdsKeyword& keyword)
{
    return Named(keyword, "COMP") || Named(keyword, "CMP");
}

bool IsComparison(const DdsKeyword& keyword)
{
    return IsCompare(keyword) || Named(keyword, "VALUES") || Named(keyword, "RANGE");
}

// One condition from a comparison keyword. A value written between apostrophes is text, so
// its condition is not numeric: VALUES('1' '2') compares characters, and is written back so.
EntryGroup ToCondition(const QString& field, const DdsKeyword& keyword)
{
    const bool compare = IsCompare(keyword);
    const QStringList& arguments = keyword.Arguments();
    QStringList values;
    bool anyQuoted = false;
    // COMP(GT 5) starts at index 1 to pass over GT, while VALUES(1 2) starts at 0. The index stays
    // that of the argument list, so IsQuoted is asked about the right argument.
    for (qsizetype i = compare ? 1 : 0; i < arguments.size(); ++i) {
        QString value = arguments[i].trimmed();
        bool quoted = keyword.IsQuoted(i);
        // Covers an argument that still has its apostrophes. A lone apostrophe both starts and
        // ends the text, so the length check keeps it from counting as a quoted string.
        if (value.size() >= 2 && value.startsWith(Apostrophe) && value.endsWith(Apostrophe)) {
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            quoted = true;
        }
        anyQuoted = anyQuoted || quoted;
        values.append(value);
    }
    // Only the first value is looked at: COMP(EQ *NULL) is a null test, and its condition is then
    // built with no values and as not numeric.
    const bool nullTest
        = !values.isEmpty() && platform::EqualsOrdinalIgnoreCase(values.front().trimmed(), QStringLiteral("*NULL"));
    ConditionKind kind = ConditionKind::Comparison;
    if (Named(keyword, "VALUES"))
        kind = ConditionKind::ValueList;
    else if (Named(keyword, "RANGE"))
        kind = ConditionKind::Range;
    else if (nullTest)
        kind = ConditionKind::NullTest;
    // VALUES and RANGE write no operator, so their conditions get EQ.
    const QString op = compare ? ModelNames::Normalize(keyword.First()) : QStringLiteral("EQ");
    // The check for values comes first because the loop below would leave an empty list numeric.
    // One value that is no number, or one quoted value, makes the whole condition text.
    bool numeric = !nullTest && !values.isEmpty() && !anyQuoted;
    for (const QString& value : values)
        numeric = numeric && HostTextRules::IsNumber(value);
    return EntryGroup(field, kind, op, nullTest ? QStringList() : values, numeric, QStringLiteral(""));
}

// A statement while its conditions are gathered.
struct OpenRule {
    SelectOmitKind kind = SelectOmitKind::Select;
    QList<EntryGroup> conditions;
    bool all = false;

    // With ALL only the kind matters, and gathered conditions are left out.
    EntryGroupList Close() const { return all ? EntryGroupList::CreateAll(kind) : EntryGroupList(kind, conditions); }
};

} // namespace

JoinFieldPair::JoinFieldPair(QString left, QString right)
    : m_left(std::move(left))
    , m_right(std::move(right))
{
}

JoinSpec::JoinSpec(int left, int right, QList<JoinFieldPair> fields, QString duplicateOrder)
    : m_left(left)
    , m_right(right)
    , m_fields(std::move(fields))
    , m_duplicateOrder(std::move(duplicateOrder))
{
}

JoinFieldSource::JoinFieldSource(QString name, QString sourceField, int fileIndex)
    : m_name(std::move(name))
    , m_sourceField(std::move(sourceField))
    , m_fileIndex(fileIndex)
{
}

// Takes neither the text nor the list of what is not carried; those follow through WithText and
// WithNotCarried. The caller has to keep libraries parallel to files, as no length is checked
// here.
DdsFileSummary::DdsFileSummary(QString recordName, QStringList files, QStringList libraries, QList<JoinSpec> joins,
    QList<JoinFieldSource> fields, QStringList keys, QList<EntryGroupList> selectOmit, bool joinDefaults)
    : m_recordName(std::move(recordName))
    , m_files(std::move(files))
    , m_libraries(std::move(libraries))
    , m_joins(std::move(joins))
    , m_fields(std::move(fields))
    , m_keys(std::move(keys))
    , m_selectOmit(std::move(selectOmit))
    , m_joinDefaults(joinDefaults)
{
}

QString DdsFileSummary::CommonLibrary() const
{
    // The list needs a first entry, since the loop compares every library with it.
    if (m_libraries.isEmpty())
        return QString();
    for (const QString& library : m_libraries) {
        // One unqualified file is enough to leave no common library. SALES and sales agree, and
        // the first spelling is returned.
        if (library.isEmpty() || !platform::EqualsOrdinalIgnoreCase(library, m_libraries.front()))
            return QString();
    }
    return m_libraries.front();
}

// Writes values worked out on the spot (PhysicalName, HasSeveral, CommonLibrary) beside stored
// ones, so a change to those methods changes this text too.
QString DdsFileSummary::ToString() const
{
    using namespace detail;
    QStringList lines;
    lines.append(QStringLiteral("RecordName: ") + m_recordName);
    lines.append(QStringLiteral("Files: ") + ListText(m_files));
    lines.append(QStringLiteral("Libraries: ") + ListText(m_libraries));
    for (const JoinSpec& join : m_joins) {
        QStringList pairs;
        for (const JoinFieldPair& pair : join.Fields())
            pairs.append(pair.Left() + u'=' + pair.Right());
        // The two numbers go in first and both texts in a single call, so a percent sign in a
        // field name is not taken for a placeholder.
        lines.append(QStringLiteral("Join: %1 %2 %3 DuplicateOrder = %4")
                         .arg(join.Left())
                         .arg(join.Right())
                         .arg(ListText(pairs), join.DuplicateOrder()));
    }
    for (const JoinFieldSource& field : m_fields)
        lines.append(QStringLiteral("Field: %1 SourceField = %2 FileIndex = %3 PhysicalName = %4")
                         .arg(field.Name(), field.SourceField())
                         .arg(field.FileIndex())
                         .arg(field.PhysicalName()));
    lines.append(QStringLiteral("Keys: ") + ListText(m_keys));
    for (const EntryGroupList& rule : m_selectOmit) {
        lines.append(QStringLiteral("Rule: %1 IsAll = %2").arg(rule.KindCode()).arg(BoolText(rule.IsAll())));
        for (const EntryGroup& condition : rule.Conditions())
            lines.append(QStringLiteral("  ") + condition.ToString());
    }
    lines.append(QStringLiteral("JoinDefaults: ") + BoolText(m_joinDefaults));
    lines.append(QStringLiteral("HasSeveral: ") + BoolText(HasSeveral()));
    lines.append(QStringLiteral("CommonLibrary: ") + CommonLibrary());
    return lines.join(u'\n') + u'\n';
}

std::optional<DdsFileSummary> DdsModelBuilder::BuildFromSources(const QStringList& lines)
{
    // The LF hint settles the file kind, so the parser does not judge it by content.
    const DdsSource source = DdsParser().Parse(lines, QStringLiteral("LF"));
    const DdsRecordFormat* format = nullptr;
    // The pointer refers to a record held by source, which therefore has to live until the summary
    // is built.
    for (const DdsRecordFormat& record : source.Records()) {
        if (record.HasKeyword(QStringLiteral("JFILE"))) {
            format = &record;
            break;
        }
    }
    if (!format)
        return std::nullopt;

    QStringList files;
    QStringList libraries;
    // Dereferencing relies on the loop above having chosen a format with JFILE.
    const DdsKeyword jfile = *format->FindKeyword(QStringLiteral("JFILE"));
    // SALES/ORDHDR gives file ORDHDR and library SALES; plain ORDHDR gives an empty library. Each
    // turn appends to both lists, which keeps their positions equal.
    for (const QString& argument : jfile.Arguments()) {
        const qsizetype slash = argument.indexOf(QualifierSeparator);
        files.append(ModelNames::Normalize(slash < 0 ? argument : argument.mid(slash + 1)));
        libraries.append(slash < 0 ? QStringLiteral("") : ModelNames::Normalize(argument.left(slash)));
    }

    // JFLD and JDUPSEQ belong to the JOIN before them; a join whose files cannot be found is
    // dropped with them.
    QList<JoinSpec> joins;
    // Starts with both files at 0, so a JFLD or JDUPSEQ ahead of the first JOIN is gathered here
    // and then dropped by complete.
    JoinSpec pending;
    const auto complete = [&] {
        if (pending.Left() >= 1 && pending.Right() >= 1)
            joins.append(pending);
    };
    for (const DdsKeyword& keyword : format->Keywords()) {
        const QStringList& arguments = keyword.Arguments();
        // A J statement also leaves a JOIN marker, with at most one argument. Asking for two lets
        // only the written JOIN(1 2) start a new join.
        if (Named(keyword, "JOIN") && arguments.size() >= 2) {
            complete();
            pending = JoinSpec(
                ResolveFileIndex(arguments[0], files), ResolveFileIndex(arguments[1], files), {}, QStringLiteral(""));
        } else if (Named(keyword, "JFLD") && arguments.size() >= 2) {
            QList<JoinFieldPair> pairs = pending.Fields();
            pairs.append(JoinFieldPair(ModelNames::Normalize(arguments[0]), ModelNames::Normalize(arguments[1])));
            pending = pending.WithFields(pairs);
        } else if (Named(keyword, "JDUPSEQ") && !arguments.isEmpty()) {
            pending = pending.WithDuplicateOrder(ModelNames::Normalize(arguments[0]));
        }
    }
    // No further JOIN closes the last one, so it is added here.
    complete();

    // The field lines of select/omit rules come after the first S or O statement.
    int limit = std::numeric_limits<int>::max();
    // Takes the smallest line among the marks. Without marks the limit stays at the largest int
    // and no field is cut off.
    for (const DdsKeyword& keyword : format->Keywords()) {
        if (IsMark(keyword))
            limit = std::min(limit, keyword.Line());
    }
    QStringList notCarried;
    QList<JoinFieldSource> fields;
    for (const DdsField& field : format->Fields()) {
        if (field.Name().isEmpty() || field.Line() >= limit)
            continue;
        for (const DdsKeyword& keyword : field.Keywords()) {
            if (Named(keyword, "COLHDG") || Named(keyword, "TEXT"))
                notCarried.append(ModelNames::Normalize(field.Name()) + u' ' + AsWritten(keyword));
        }
        // An empty source field makes PhysicalName fall back on the field's own name, and without
        // JREF the file position is 0.
        const std::optional<DdsKeyword> rename = field.FindKeyword(QStringLiteral("RENAME"));
        const std::optional<DdsKeyword> reference = field.FindKeyword(QStringLiteral("JREF"));
        fields.append(JoinFieldSource(ModelNames::Normalize(field.Name()),
            rename ? ModelNames::Normalize(rename->First()) : QStringLiteral(""),
            reference ? ResolveFileIndex(reference->First(), files) : 0));
    }

    for (qsizetype k = 0; k < format->Keys().size(); ++k) {
        // Entry k holds the keywords of key k; value() gives an empty list if there is no such
        // entry.
        for (const DdsKeyword& keyword : format->KeyKeywords().value(k))
            notCarried.append(QStringLiteral("K ") + format->Keys()[k] + u' ' + AsWritten(keyword));
    }

    const bool joinDefaults
        = source.HasKeyword(QStringLiteral("JDFTVAL")) || format->HasKeyword(QStringLiteral("JDFTVAL"));
    std::optional<DdsKeyword> text = format->FindKeyword(QStringLiteral("TEXT"));
    if (!text)
        text = FindDdsKeyword(source.Keywords(), QStringLiteral("TEXT"));
    return DdsFileSummary(
        format->Name(), files, libraries, joins, fields, format->Keys(), BuildSelectOmit(*format), joinDefaults)
        .WithText(text ? text->First() : QString())
        .WithNotCarried(notCarried);
}

int DdsModelBuilder::ResolveFileIndex(const QString& reference, const QStringList& files)
{
    const QString text = reference.trimmed();
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    // A text of digits is never looked up as a name. With three files, 2 gives 2, while 4 and a
    // number beyond int both give 0.
    if (digits) {
        const std::optional<int> number = DdsKeywordText::WholeNumber(text);
        return number && *number >= 1 && *number <= files.size() ? *number : 0;
    }
    // The file list holds bare names, so the library is cut off before comparing: SALES/CUSMST
    // finds CUSMST.
    QString name = ModelNames::Normalize(reference);
    const qsizetype slash = name.indexOf(QualifierSeparator);
    if (slash >= 0)
        name = name.mid(slash + 1);
    // The first match wins, so when JFILE lists a file twice its second position can be reached
    // only by number.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (platform::EqualsOrdinalIgnoreCase(files[i], name))
            return int(i) + 1;
    }
    return 0;
}

QList<EntryGroupList> DdsModelBuilder::BuildSelectOmit(const DdsRecordFormat& format)
{
    // Line numbers of the S and O statements, and what each rule line compares.
    std::map<int, DdsKeyword> marks;
    for (const DdsKeyword& keyword : format.Keywords()) {
        if (IsMark(keyword))
            marks.emplace(keyword.Line(), keyword);
    }
    if (marks.empty())
        return {};
    // The map is ordered by line, so its first key is the first S or O statement.
    const int firstRuleLine = marks.begin()->first;

    std::map<int, std::pair<QString, DdsKeyword>> comparisons;
    for (const DdsKeyword& keyword : format.Keywords()) {
        // Comparisons above the first mark, such as a RANGE on an ordinary field, are no rules.
        if (!IsComparison(keyword) || keyword.Line() < firstRuleLine)
            continue;
        // The parser gives a marker and the keywords of its statement the same line, so S CITY
        // VALUES('A' 'B') finds CITY here. Without a mark on that line the field name is empty.
        const auto mark = marks.find(keyword.Line());
        const QString field = mark != marks.end() ? ModelNames::Normalize(mark->second.First()) : QStringLiteral("");
        comparisons.emplace(keyword.Line(), std::make_pair(field, keyword));
    }
    for (const DdsField& field : format.Fields()) {
        if (field.Line() < firstRuleLine)
            continue;
        for (const DdsKeyword& keyword : field.Keywords()) {
            if (IsComparison(keyword)) {
                // Filed under the field's line, not the keyword's, because a field can also hold
                // keywords from later lines. Only its first comparison counts, and emplace keeps
                // an entry already present for that line.
                comparisons.emplace(field.Line(), std::make_pair(ModelNames::Normalize(field.Name()), keyword));
                break;
            }
        }
    }

    // The union of both maps in source order; a line with both a mark and a comparison appears
    // once.
    std::set<int> lines;
    for (const auto& [line, mark] : marks)
        lines.insert(line);
    for (const auto& [line, comparison] : comparisons)
        lines.insert(line);

    QList<EntryGroupList> rules;
    std::optional<OpenRule> open;
    for (const int line : lines) {
        const auto mark = marks.find(line);
        if (mark != marks.end()) {
            if (open)
                rules.append(open->Close());
            open = OpenRule();
            open->kind = Named(mark->second, "OMIT") ? SelectOmitKind::Omit : SelectOmitKind::Select;
            for (const DdsKeyword& keyword : format.Keywords()) {
                if (Named(keyword, "ALL") && keyword.Line() == line)
                    open->all = true;
            }
        }
        // After ALL, comparisons are passed over until the next mark.
        if (!open || open->all)
            continue;
        const auto comparison = comparisons.find(line);
        if (comparison != comparisons.end())
            open->conditions.append(ToCondition(comparison->second.first, comparison->second.second));
    }
    // The last rule has no mark after it to close it.
    if (open)
        rules.append(open->Close());
    return rules;
}

} // namespace loupe
