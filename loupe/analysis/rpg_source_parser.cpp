/*
 * Extracts files, copy members, external structures and called programs from RPG source in fixed,
 * free or mixed form. Parse walks the lines once and decides for each whether to read it by column
 * or to add it to a free-form statement that runs up to a semicolon. Column positions come from
 * the FixedFormLayout of the language; a language without one ends in a SourceParseException
 * before any line is read. The helpers return an entry or nothing, and EntryList keeps the first
 * of each kind and name. Helpers for multi-line specifications move the shared line index forward
 * themselves.
 */
#include "loupe/analysis/rpg_source_parser.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/fixed_form_layout.h"
#include "loupe/analysis/source_language_detector.h"
#include "loupe/analysis/source_text.h"

#include "platform/text.h"

#include <QSet>

namespace loupe {

using platform::LocalizedMessage;
using source_text::TrimStart;

// ---- ParsedSpecEntry -------------------------------------------------------------------------

ParsedSpecEntry::ParsedSpecEntry(ParsedEntryKind kind, QString name, qint32 line, FileDevice device, FileUsage usage,
    QString designation, bool externallyDescribed, bool keyed, std::optional<QList<ParsedKeyword>> keywords,
    QString library, QString sourceFile, QString member)
    : m_kind(kind)
    , m_name(std::move(name))
    , m_line(line)
    , m_device(device)
    , m_usage(usage)
    , m_designation(std::move(designation))
    , m_externallyDescribed(externallyDescribed)
    , m_keyed(keyed)
    , m_keywords(std::move(keywords))
    , m_library(std::move(library))
    , m_sourceFile(std::move(sourceFile))
    , m_member(std::move(member))
{
}

QList<ParsedKeyword> ParsedSpecEntry::KeywordList() const
{
    // Entries without a keyword list, such as calls and copy members, look the same here as
    // entries with an empty one.
    return m_keywords.value_or(QList<ParsedKeyword>());
}

std::optional<ParsedKeyword> ParsedSpecEntry::FindKeyword(const QString& name) const
{
    if (m_keywords) {
        // The first match in source order wins; a repeated keyword needs a loop of its own, as in
        // Subfiles.
        for (const ParsedKeyword& keyword : *m_keywords) {
            if (platform::EqualsOrdinalIgnoreCase(keyword.Name(), name))
                return keyword;
        }
    }
    return std::nullopt;
}

bool ParsedSpecEntry::HasKeyword(const QString& name) const
{
    return FindKeyword(name).has_value();
}

QList<QPair<QString, QString>> ParsedSpecEntry::Subfiles() const
{
    QList<QPair<QString, QString>> subfiles;
    // SFILE may occur several times in one file declaration, so the whole list is walked.
    // SFILE(SFL1:RRN1) gives the pair SFL1, RRN1; a missing argument is left to the keyword's
    // accessors.
    for (const ParsedKeyword& keyword : KeywordList()) {
        if (platform::EqualsOrdinalIgnoreCase(keyword.Name(), QStringLiteral("SFILE")))
            subfiles.append({keyword.FirstArgument(), keyword.SecondArgument()});
    }
    return subfiles;
}

QString ParsedSpecEntry::NamedArgument() const
{
    // Reads the INFDS keyword and no other; the text is empty when the entry has none.
    const std::optional<ParsedKeyword> keyword = FindKeyword(QStringLiteral("INFDS"));
    return keyword ? keyword->FirstArgument() : QString();
}

QString ParsedSpecEntry::KindLabel() const
{
    // The copy, program and file texts are those of ObjectNameEntry::KindLabel.
    switch (m_kind) {
    case ParsedEntryKind::CopyMember:
        return QStringLiteral("/COPY");
    case ParsedEntryKind::ExternalStructure:
        return QStringLiteral("External structure");
    case ParsedEntryKind::CalledProgram:
        return QStringLiteral("Program");
    case ParsedEntryKind::File:
        // Files share the text after the switch with any value outside the enumeration.
        break;
    }
    return QStringLiteral("IO file");
}

QString ParsedSpecEntry::DeviceLabel() const
{
    return DeviceWord(m_device);
}

QString ParsedSpecEntry::UsageLabel() const
{
    return UsageLabel(m_usage);
}

QString ParsedSpecEntry::DeviceWord(FileDevice device)
{
    // Device values are one-based positions in DeviceWords(), the reverse of DeviceNumber: value 1
    // is the word at index 0. Reordering that list would change what the values mean. Values
    // outside it give an empty text.
    const qint32 index = qint32(device);
    if (index < 1 || index > SourceLanguageDetector::DeviceWords().size())
        return QString();
    return SourceLanguageDetector::DeviceWords()[index - 1];
}

QString ParsedSpecEntry::UsageLabel(FileUsage usage)
{
    // The array order fixes the display order: Input with Output reads "Reading, Inserting"
    // however the flags were combined. No flag gives an empty text.
    const std::pair<FileUsage, const char*> labels[] = {
        {FileUsage::Input, "Reading"},
        {FileUsage::Output, "Inserting"},
        {FileUsage::Update, "Updating rows"},
        {FileUsage::Delete, "Erasing"},
    };
    QStringList parts;
    for (const auto& [flag, label] : labels) {
        if (HasFlag(usage, flag))
            parts.append(QString::fromLatin1(label));
    }
    return parts.join(QStringLiteral(", "));
}

QString ParsedSpecEntry::ToString() const
{
    QStringList keywords;
    for (const ParsedKeyword& keyword : KeywordList())
        keywords.append(keyword.ToString());
    // Each single arg fills the lowest place still open, so the calls must follow the numbering;
    // the last one fills places 9 to 12 together. Enumerations appear as their numbers.
    return QStringLiteral("ParsedSpecEntry { Kind = %1, Name = %2, Line = %3, Device = %4, Usage = %5, "
                          "Designation = %6, ExternallyDescribed = %7, Keyed = %8, Keywords = [%9], Library = %10, "
                          "SourceFile = %11, Member = %12 }")
        .arg(qint32(m_kind))
        .arg(m_name)
        .arg(m_line)
        .arg(qint32(m_device))
        .arg(qint32(m_usage))
        .arg(m_designation)
        .arg(m_externallyDescribed)
        .arg(m_keyed)
        .arg(keywords.join(u' '), m_library, m_sourceFile, m_member);
}

// ---- SourceParseException ---------------------------------------------------------------------

namespace {

// Returns its argument so that the check can run inside the base-class initialiser, before the
// exception is built.
const LocalizedMessage& RequireKey(const LocalizedMessage& message)
{
    if (message.IsEmpty())
        throw platform::ArgumentError(QStringLiteral("A parse failure needs a message with a key."));
    return message;
}

} // namespace

// The base error carries the message key as its text, while the full message with its arguments
// stays in m_message.
SourceParseException::SourceParseException(
    const LocalizedMessage& message, std::shared_ptr<const platform::Error> inner)
    : platform::Error(RequireKey(message).Key(), std::move(inner))
    , m_message(message)
{
}

SourceParseException::SourceParseException()
    : platform::Error(QStringLiteral("The source could not be parsed."))
{
}

SourceParseException::SourceParseException(QString text, std::shared_ptr<const platform::Error> inner)
    : platform::Error(std::move(text), std::move(inner))
{
}

// ---- RpgSourceParser -------------------------------------------------------------------------

namespace {

FileDevice DeviceNumber(const QString& word)
{
    // The list is compared with the upper-cased word as a whole, so callers must trim first; a
    // blank or unknown word gives None.
    const QString upper = platform::ToUpperInvariant(word);
    const QStringList& words = SourceLanguageDetector::DeviceWords();
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (upper == words[i])
            return FileDevice(i + 1);
    }
    return FileDevice::None;
}

std::optional<ParsedKeyword> FirstNamed(const QList<ParsedKeyword>& keywords, std::initializer_list<const char*> names)
{
    // Source order decides, not the order of the names asked for. The comparison is
    // case-sensitive, so keywords must arrive with upper-case names.
    for (const ParsedKeyword& keyword : keywords) {
        for (const char* name : names) {
            if (keyword.Name() == QLatin1String(name))
                return keyword;
        }
    }
    return std::nullopt;
}

FileUsage UsageFromKeywords(const QList<ParsedKeyword>& keywords)
{
    // None means that no usage was stated, which FileSpecification takes as leave to keep the
    // usage from the file type column. USAGE(*INPUT:*OUTPUT) gives both flags; unknown values add
    // nothing.
    const std::optional<ParsedKeyword> usage = FirstNamed(keywords, {"USAGE"});
    if (!usage)
        return FileUsage::None;
    FileUsage result = FileUsage::None;
    for (const QString& argument : usage->Arguments()) {
        const QString value = platform::ToUpperInvariant(argument);
        if (value == QLatin1String("*INPUT"))
            result = result | FileUsage::Input;
        else if (value == QLatin1String("*OUTPUT"))
            result = result | FileUsage::Output;
        else if (value == QLatin1String("*UPDATE"))
            result = result | FileUsage::Update;
        else if (value == QLatin1String("*DELETE"))
            result = result | FileUsage::Delete;
    }
    return result;
}

FileUsage UsageFromFileType(QChar type)
{
    // C stands for both directions and U for reading, updating and deleting, so one letter can set
    // several flags. A blank gives None.
    switch (type.unicode()) {
    case u'I':
        return FileUsage::Input;
    case u'O':
        return FileUsage::Output;
    case u'C':
        return FileUsage::Input | FileUsage::Output;
    case u'U':
        return FileUsage::Input | FileUsage::Update | FileUsage::Delete;
    default:
        return FileUsage::None;
    }
}

std::optional<ParsedSpecEntry> CalledProgram(const QString& name, int line)
{
    // Checked here so that callers can pass on whatever they cut out of a line. The name must
    // already be normalised, as it is stored and compared unchanged.
    if (name.isEmpty())
        return std::nullopt;
    return ParsedSpecEntry(ParsedEntryKind::CalledProgram, name, line, FileDevice::None, FileUsage::None, QString(),
        false, false, std::nullopt, QString(), QString(), QString());
}

std::optional<ParsedSpecEntry> ExternalStructure(const QList<ParsedKeyword>& keywords, int line)
{
    // Either keyword makes the structure external, and the first one present is used. Without an
    // argument there is nothing to refer to, hence no entry.
    const std::optional<ParsedKeyword> keyword = FirstNamed(keywords, {"EXTNAME", "LIKEREC"});
    if (!keyword || keyword->FirstArgument().isEmpty())
        return std::nullopt;
    const QString argument = keyword->FirstArgument();
    // Splits at the first slash: MYLIB/CUSTMAST gives library MYLIB and name CUSTMAST, and a plain
    // CUSTMAST leaves the library empty.
    const qsizetype slash = argument.indexOf(u'/');
    const QString name = RpgSourceParser::NormalizeName(slash < 0 ? argument : argument.mid(slash + 1));
    const QString library = slash < 0 ? QString() : RpgSourceParser::NormalizeName(argument.left(slash));
    return ParsedSpecEntry(ParsedEntryKind::ExternalStructure, name, line, FileDevice::None, FileUsage::None, QString(),
        false, false, keywords, library, QString(), QString());
}

// /COPY or /INCLUDE, with LIB/FILE,MBR, FILE,MBR or MBR. Null when the line is no directive;
// an entry that may be absent (no member) otherwise.
std::optional<std::optional<ParsedSpecEntry>> CopyDirective(const QString& line, int lineNumber)
{
    const QString word = RpgSourceParser::FirstWord(line);
    if (!platform::EqualsOrdinalIgnoreCase(word, QStringLiteral("/COPY"))
        && !platform::EqualsOrdinalIgnoreCase(word, QStringLiteral("/INCLUDE")))
        return std::nullopt;
    QString rest = source_text::AfterFirstWord(line);
    // Looks for a double slash, so the single one in LIB/FILE survives.
    const qsizetype comment = rest.indexOf(QLatin1String("//"));
    if (comment >= 0)
        rest.truncate(comment);
    // Only the first blank-separated piece is the reference; whatever follows it on the line is
    // ignored.
    const QStringList pieces = source_text::SplitAtBlanks(rest.trimmed(), 2);
    const QString reference = pieces.isEmpty() ? QString() : pieces[0].trimmed();
    // The outer optional is filled and the inner one empty: the line is a directive and must not
    // be read on as code, though it names no member.
    if (reference.isEmpty())
        return std::optional<ParsedSpecEntry>();
    QString library;
    QString sourceFile;
    QString member;
    const qsizetype comma = reference.indexOf(u',');
    // The comma separates the member from its file. MYLIB/QRPGLESRC,PAY fills all three parts,
    // QRPGLESRC,PAY leaves the library empty, and PAY alone is just a member.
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
    member = RpgSourceParser::NormalizeName(member);
    // Reached by a reference that ends in its comma, such as "QRPGLESRC,".
    if (member.isEmpty())
        return std::optional<ParsedSpecEntry>();
    return std::optional<ParsedSpecEntry>(ParsedSpecEntry(ParsedEntryKind::CopyMember, member, lineNumber,
        FileDevice::None, FileUsage::None, QString(), false, false, std::nullopt,
        RpgSourceParser::NormalizeName(library), RpgSourceParser::NormalizeName(sourceFile), member));
}

bool IsContinuationOfFile(const QString& line, const FixedFormLayout& layout)
{
    // With a keyword area, a continuation is a line that is blank from column 7 up to that area;
    // without one, it is marked by a K in a column of its own.
    if (layout.HasKeywordArea())
        return FixedColumnText::Columns(line, 7, layout.KeywordFrom() - 1).trimmed().isEmpty();
    return FixedColumnText::CharAt(line, layout.ContinuationColumn()) == u'K';
}

// The F specification starting at index, with its continuation lines; index moves to the last.
ParsedSpecEntry FileSpecification(const QStringList& lines, qsizetype& index, const FixedFormLayout& layout)
{
    // Taken before the loop moves index, so the entry points to the first line of the block.
    const int lineNumber = int(index) + 1;
    QStringList block = {lines[index]};
    while (index + 1 < lines.size()) {
        const QString& next = lines[index + 1];
        // The block ends at the first line that is another specification, a comment, a blank line
        // or a new file. index stays on the last line taken, so that the loop in Parse goes on
        // with the one after it.
        if (FixedColumnText::CharAt(next, 6) != u'F' || RpgSourceParser::IsSkippable(next, false)
            || !IsContinuationOfFile(next, layout))
            break;
        block.append(next);
        ++index;
    }
    const QString& first = block.first();
    // The positional fields come from the first line only; continuation lines add nothing but
    // keywords.
    const QString name
        = RpgSourceParser::NormalizeName(FixedColumnText::Columns(first, layout.NameFrom(), layout.NameTo()));
    const QChar fileType = FixedColumnText::CharAt(first, layout.FileTypeColumn());
    const QChar designation = FixedColumnText::CharAt(first, layout.DesignationColumn());
    const QChar format = FixedColumnText::CharAt(first, layout.FormatColumn());
    const QChar addressType = FixedColumnText::CharAt(first, layout.AddressTypeColumn());
    const QString deviceWord = FixedColumnText::Columns(first, layout.DeviceFrom(), layout.DeviceTo()).trimmed();

    QList<ParsedKeyword> keywords;
    if (layout.HasKeywordArea()) {
        // The lines are joined before parsing, so keywords spread over several lines are read as
        // one text.
        keywords = FixedColumnText::ParseKeywords(
            FixedColumnText::JoinColumns(block, layout.KeywordFrom(), layout.KeywordTo()));
    } else {
        // Rebuilds the K options as keywords, so that usage, key and subfile queries work alike
        // for both layouts. The block includes the first line, which may carry an option itself.
        for (const QString& line : block) {
            if (FixedColumnText::CharAt(line, layout.ContinuationColumn()) != u'K')
                continue;
            const QString option = RpgSourceParser::NormalizeName(
                FixedColumnText::Columns(line, layout.OptionFrom(), layout.OptionTo()));
            if (option.isEmpty())
                continue;
            const QString entry
                = RpgSourceParser::NormalizeName(FixedColumnText::Columns(line, layout.EntryFrom(), layout.EntryTo()));
            QStringList arguments = {entry};
            // The record number becomes the second argument, where Subfiles expects it.
            if (option == QLatin1String("SFILE")) {
                const QString recordNumber = RpgSourceParser::NormalizeName(
                    FixedColumnText::Columns(line, layout.RecordNumberFrom(), layout.RecordNumberTo()));
                if (!recordNumber.isEmpty())
                    arguments.append(recordNumber);
            }
            keywords.append(ParsedKeyword(option, arguments));
        }
    }

    FileUsage usage = UsageFromFileType(fileType);
    const FileUsage keywordUsage = UsageFromKeywords(keywords);
    // A stated usage replaces the one from the column and is not merged with it: type U with
    // USAGE(*INPUT) is read only.
    if (keywordUsage != FileUsage::None)
        usage = keywordUsage;
    // Either sign is enough: the K in the address type column or the KEYED keyword.
    const bool keyed = addressType == u'K' || FirstNamed(keywords, {"KEYED"}).has_value();
    return ParsedSpecEntry(ParsedEntryKind::File, name, lineNumber, DeviceNumber(deviceWord), usage,
        designation == u' ' ? QString() : QString(designation), format == u'E', keyed, keywords, QString(), QString(),
        QString());
}

// The D specification starting at index with its continuation lines (columns 7-43 blank); the
// columns are those of ILE RPG, the only dialect with D specifications.
std::optional<ParsedSpecEntry> DefinitionSpecification(const QStringList& lines, qsizetype& index)
{
    const int lineNumber = int(index) + 1;
    QStringList block = {lines[index]};
    // Same pattern as FileSpecification: the following continuation lines are taken in and index
    // is left on the last of them.
    while (index + 1 < lines.size()) {
        const QString& next = lines[index + 1];
        if (FixedColumnText::CharAt(next, 6) != u'D' || RpgSourceParser::IsSkippable(next, false)
            || !FixedColumnText::Columns(next, 7, 43).trimmed().isEmpty())
            break;
        block.append(next);
        ++index;
    }
    // Only definitions with EXTNAME or LIKEREC yield an entry; for others the lines are consumed
    // without a result.
    return ExternalStructure(FixedColumnText::ParseKeywords(FixedColumnText::JoinColumns(block, 44, 80)), lineNumber);
}

std::optional<ParsedSpecEntry> CalculationSpecification(
    const QString& line, int lineNumber, const FixedFormLayout& layout)
{
    const QString operation
        = RpgSourceParser::NormalizeName(FixedColumnText::Columns(line, layout.OperationFrom(), layout.OperationTo()));
    // The column text must equal a call operation as a whole; other operations refer to no
    // program.
    if (!RpgSourceParser::CallOperations().contains(operation))
        return std::nullopt;
    const QString factor2 = FixedColumnText::Columns(line, layout.Factor2From(), layout.Factor2To()).trimmed();
    // Factor 2 may be a quoted literal: 'PAY100' becomes PAY100. A blank factor gives no entry.
    return CalledProgram(
        RpgSourceParser::NormalizeName(source_text::TrimChars(factor2, QStringLiteral("'\""))), lineNumber);
}

// Expects one whole statement on a single line of text with its closing semicolons removed, as
// Parse prepares it. The first word selects the reading, and the words handled here must also be
// in StatementStarts, or Parse never collects them.
std::optional<ParsedSpecEntry> FreeStatement(const QString& statement, int lineNumber)
{
    // "CALLP(E) PGM(...)": the extender belongs to the operation.
    const QString word
        = platform::ToUpperInvariant(source_text::WithoutExtender(RpgSourceParser::FirstWord(statement)));
    const QString rest = source_text::AfterFirstWord(statement).trimmed();
    if (word == QLatin1String("DCL-F")) {
        QString fileWord = RpgSourceParser::FirstWord(rest);
        while (fileWord.endsWith(u';'))
            fileWord.chop(1);
        const QString name = RpgSourceParser::NormalizeName(fileWord);
        if (name.isEmpty())
            return std::nullopt;
        const QList<ParsedKeyword> keywords = FixedColumnText::ParseKeywords(source_text::AfterFirstWord(rest));
        // The result for a declaration without a device keyword: an externally described disk
        // file.
        FileDevice device = FileDevice::Disk;
        bool externallyDescribed = true;
        bool deviceFound = false;
        for (const ParsedKeyword& keyword : keywords) {
            const FileDevice number = DeviceNumber(keyword.Name());
            if (number == FileDevice::None)
                continue;
            // The first device keyword decides the device, while the record length test below
            // still looks at each one.
            if (!deviceFound) {
                device = number;
                deviceFound = true;
            }
            // A record length instead of a format name: a program-described file.
            const QString first = keyword.FirstArgument();
            // DISK(80) starts with a digit and counts as program-described; DISK(*EXT) does not.
            // SPECIAL is exempt from this reading of its argument.
            if (number != FileDevice::Special && !first.isEmpty() && first[0] >= u'0' && first[0] <= u'9')
                externallyDescribed = false;
        }
        return ParsedSpecEntry(ParsedEntryKind::File, name, lineNumber, device, UsageFromKeywords(keywords), QString(),
            externallyDescribed, FirstNamed(keywords, {"KEYED"}).has_value(), keywords, QString(), QString(),
            QString());
    }
    if (word == QLatin1String("DCL-DS"))
        return ExternalStructure(FixedColumnText::ParseKeywords(rest), lineNumber);
    if (word == QLatin1String("DCL-PR") || word == QLatin1String("DCL-PI")) {
        const QList<ParsedKeyword> keywords = FixedColumnText::ParseKeywords(rest);
        const std::optional<ParsedKeyword> program = FirstNamed(keywords, {"EXTPGM"});
        // Without EXTPGM the declaration describes a procedure or the member's own interface, not
        // another program.
        if (!program)
            return std::nullopt;
        // EXTPGM('PAY100') names the program itself; a bare EXTPGM means the program has the
        // declared name.
        const QString name
            = program->FirstArgument().isEmpty() ? RpgSourceParser::FirstWord(rest) : program->FirstArgument();
        return CalledProgram(RpgSourceParser::NormalizeName(name), lineNumber);
    }
    if (word == QLatin1String("CALL") || word == QLatin1String("CALLP")) {
        QString target = RpgSourceParser::FirstWord(rest);
        const qsizetype parenthesis = target.indexOf(u'(');
        // Cuts off an argument list written against the name: PAY100(A:B) leaves PAY100.
        if (parenthesis >= 0)
            target.truncate(parenthesis);
        target = RpgSourceParser::NormalizeName(source_text::TrimChars(target.trimmed(), QStringLiteral("'\";")));
        // A leading percent sign marks a built-in function, which is no program.
        if (target.startsWith(u'%'))
            return std::nullopt;
        return CalledProgram(target, lineNumber);
    }
    return std::nullopt;
}

// Gathers entries in source order and drops repeats, so that an entry keeps the line of its first
// appearance.
class EntryList {
public:
    void Add(const std::optional<ParsedSpecEntry>& entry)
    {
        // Accepts an absent entry, which lets Parse hand over the helpers' results unchecked.
        if (!entry)
            return;
        // The kind is part of the key, so a file and a program of one name both stay.
        const QString key = QString::number(qint32(entry->Kind())) + u':' + entry->Name();
        if (m_keys.contains(key))
            return;
        m_keys.insert(key);
        m_entries.append(*entry);
    }
    // Moves the entries out while the keys remain, so it is meant as the last call on the list.
    QList<ParsedSpecEntry> Take() { return std::move(m_entries); }

private:
    QList<ParsedSpecEntry> m_entries;
    QSet<QString> m_keys;
};

} // namespace

QList<ParsedSpecEntry> RpgSourceParser::Parse(const QStringList& lines, SourceLanguage language) const
{
    // Detection has only the lines to go by; the empty text gives it no further hint.
    if (language == SourceLanguage::Unknown)
        language = SourceLanguageDetector::Detect(QString(), lines);
    const FixedFormLayout* layout = FixedFormLayout::ForLanguage(language);
    if (layout == nullptr) {
        throw SourceParseException(LocalizedMessage::Create(QStringLiteral("SourceParse.LanguageNotSupported"),
            {QVariant::fromValue(SourceLanguageDetector::LanguageName(language))}));
    }

    EntryList entries;
    // Settled once for the whole member, since in fully free source no line is read by column.
    const bool fullyFree = IsFullyFree(lines);
    bool inFreeBlock = false;
    QString statement;
    int statementLine = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNumber = int(i) + 1;
        // Runs first, so blank lines and comment lines between the parts of a statement do not
        // break it.
        if (IsSkippable(line, fullyFree))
            continue;
        const QString code = TrimStart(line);
        if (code.startsWith(QLatin1String("/FREE"), Qt::CaseInsensitive)) {
            inFreeBlock = true;
            continue;
        }
        if (code.startsWith(QLatin1String("/END-FREE"), Qt::CaseInsensitive)) {
            inFreeBlock = false;
            continue;
        }
        // Tested ahead of the column reading because a directive may stand in either form. It is
        // recorded even inside an open statement, which then goes on.
        if (const auto copy = CopyDirective(line, lineNumber)) {
            entries.Add(*copy);
            continue;
        }
        // While a statement is open, its next lines are text, so a letter that happens to stand in
        // column 6 is not taken for a specification.
        if (!fullyFree && !inFreeBlock && statement.isEmpty()) {
            const QChar specification = FixedColumnText::CharAt(line, 6);
            if (specification == u'F') {
                // Passes i by reference, and the helper may move it over continuation lines.
                entries.Add(FileSpecification(lines, i, *layout));
                continue;
            }
            if (specification == u'D') {
                // Layouts without a keyword area have no D specifications, so these lines are
                // dropped there.
                if (layout->HasKeywordArea())
                    entries.Add(DefinitionSpecification(lines, i));
                continue;
            }
            if (specification == u'C') {
                entries.Add(CalculationSpecification(line, lineNumber, *layout));
                continue;
            }
            // A blank column 6 can hold free-form code outside a /FREE block, so such a line falls
            // through; other specifications are of no interest.
            if (specification != u' ')
                continue;
        }
        // Free-form text: statements end with a semicolon and may span lines.
        QString part = line;
        const qsizetype comment = part.indexOf(QLatin1String("//"));
        if (comment >= 0)
            part.truncate(comment);
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        if (!statement.isEmpty()) {
            // Keeps the last word of one line apart from the first word of the next.
            statement += u' ';
        } else {
            // Only the words that can lead to an entry open a statement; other code, the **FREE
            // line included, is dropped here. The extender is removed first so that CALLP(E) is
            // recognised.
            if (!StatementStarts().contains(platform::ToUpperInvariant(source_text::WithoutExtender(FirstWord(part)))))
                continue;
            statementLine = lineNumber;
        }
        statement += part;
        if (part.endsWith(u';')) {
            while (statement.endsWith(u';'))
                statement.chop(1);
            entries.Add(FreeStatement(statement, statementLine));
            statement.clear();
        }
    }
    return entries.Take();
}

bool RpgSourceParser::SupportsLanguage(SourceLanguage language)
{
    // Answers the same question Parse asks before it throws, so a caller can test a language
    // beforehand.
    return FixedFormLayout::ForLanguage(language) != nullptr;
}

bool RpgSourceParser::IsFullyFree(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Returns inside the loop on purpose: the first line that is not blank decides alone, and
        // a later **FREE has no effect.
        return trimmed.startsWith(QLatin1String("**FREE"), Qt::CaseInsensitive);
    }
    return false;
}

bool RpgSourceParser::IsSkippable(const QString& line, bool fullyFree)
{
    const QString code = TrimStart(line);
    if (code.isEmpty() || code.startsWith(QLatin1String("//")))
        return true;
    // A star in column 7 marks a comment only where columns count; in fully free source it may be
    // part of an expression.
    return !fullyFree && FixedColumnText::CharAt(line, 7) == u'*';
}

// Must cover the words FreeStatement handles. CALLB is absent because it is recognised only as a
// fixed-form operation, through CallOperations.
const QStringList& RpgSourceParser::StatementStarts()
{
    static const QStringList starts = {
        QStringLiteral("DCL-F"),
        QStringLiteral("DCL-DS"),
        QStringLiteral("DCL-PR"),
        QStringLiteral("DCL-PI"),
        QStringLiteral("CALLP"),
        QStringLiteral("CALL"),
    };
    return starts;
}

const QStringList& RpgSourceParser::CallOperations()
{
    static const QStringList operations = {QStringLiteral("CALL"), QStringLiteral("CALLB"), QStringLiteral("CALLP")};
    return operations;
}

QString RpgSourceParser::FirstWord(const QString& text)
{
    return source_text::FirstWord(text);
}

// Gives the names in entries one spelling, on which the exact comparison in EntryList relies.
QString RpgSourceParser::NormalizeName(const QString& text)
{
    return platform::ToUpperInvariant(text.trimmed());
}

} // namespace loupe
