#pragma once
// Reads the lines of one RPG member and lists what it refers to: the files it declares, the
// members it copies in, the externally described structures it is built on and the programs it
// calls. Fixed-form F, D and C specifications (by the column layout of the dialect), /FREE
// blocks, fully free members and statements over several lines; it checks no syntax, and lines
// that carry none of these references are skipped. The two line tests are shared with the
// language detection.

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/source_language.h"
#include "loupe/loupe_export.h"

#include "platform/localized_message.h"
#include "platform/message_source.h"

#include "platform/errors.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

class FixedFormLayout;

enum class ParsedEntryKind : qint32 {
    File = 0,
    CopyMember = 1,
    ExternalStructure = 2,
    CalledProgram = 3,
};

// Each value is selected by its RPG device word: DISK, WORKSTN, PRINTER, SEQ, SPECIAL.
enum class FileDevice : qint32 {
    None = 0,
    Disk = 1,
    Workstation = 2,
    Printer = 3,
    Sequential = 4,
    Special = 5,
};

// Bit flags.
enum class FileUsage : qint32 {
    None = 0,
    Input = 1,
    Output = 2,
    Update = 4,
    Delete = 8,
};

constexpr FileUsage operator|(FileUsage a, FileUsage b)
{
    return FileUsage(qint32(a) | qint32(b));
}
constexpr bool HasFlag(FileUsage usage, FileUsage flag)
{
    return (qint32(usage) & qint32(flag)) != 0;
}

class LOUPE_EXPORT ParsedSpecEntry {
public:
    ParsedSpecEntry(ParsedEntryKind kind, QString name, qint32 line, FileDevice device, FileUsage usage,
        QString designation, bool externallyDescribed, bool keyed, std::optional<QList<ParsedKeyword>> keywords,
        QString library, QString sourceFile, QString member);

    ParsedEntryKind Kind() const { return m_kind; }
    // The referenced object, upper-cased: file, copied member, external file or record format,
    // called program.
    const QString& Name() const { return m_name; }
    // One-based line where the construct begins.
    qint32 Line() const { return m_line; }
    FileDevice Device() const { return m_device; }
    FileUsage Usage() const { return m_usage; }
    // The designation letter of a fixed-form file line (P, S, F...), else empty.
    const QString& Designation() const { return m_designation; }
    bool ExternallyDescribed() const { return m_externallyDescribed; }
    bool Keyed() const { return m_keyed; }
    const std::optional<QList<ParsedKeyword>>& Keywords() const { return m_keywords; }
    // Of a copy directive or an external structure.
    const QString& Library() const { return m_library; }
    // Of a copy directive.
    const QString& SourceFile() const { return m_sourceFile; }
    const QString& Member() const { return m_member; }

    // The keywords, or an empty list when there are none.
    QList<ParsedKeyword> KeywordList() const;
    // The first keyword of that name, ignoring case.
    std::optional<ParsedKeyword> FindKeyword(const QString& name) const;
    bool HasKeyword(const QString& name) const;
    // (record format, record-number field) of every SFILE keyword, in order.
    QList<QPair<QString, QString>> Subfiles() const;
    // The first argument of the INFDS keyword (the file information data structure), or empty.
    QString NamedArgument() const;

    QString KindLabel() const;
    QString DeviceLabel() const;
    // The labels of the usage flags joined by ", "; empty for no usage.
    QString UsageLabel() const;
    static QString DeviceWord(FileDevice device);
    static QString UsageLabel(FileUsage usage);

    bool operator==(const ParsedSpecEntry&) const = default;
    QString ToString() const;

private:
    ParsedEntryKind m_kind;
    QString m_name;
    qint32 m_line;
    FileDevice m_device;
    FileUsage m_usage;
    QString m_designation;
    bool m_externallyDescribed;
    bool m_keyed;
    std::optional<QList<ParsedKeyword>> m_keywords;
    QString m_library;
    QString m_sourceFile;
    QString m_member;
};

// The parser's failure: a dialect it has no columns for. Carries its message.
class LOUPE_EXPORT SourceParseException : public platform::Error, public platform::IMessageSource {
public:
    // The message must have a key (ArgumentError otherwise); the failure's text is that key.
    explicit SourceParseException(
        const platform::LocalizedMessage& message, std::shared_ptr<const platform::Error> inner = {});
    SourceParseException();
    explicit SourceParseException(QString text, std::shared_ptr<const platform::Error> inner = {});

    const char* TypeName() const noexcept override { return "SourceParseException"; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

class ISourceParser {
public:
    virtual ~ISourceParser() = default;
    // The entries in the order their constructs occur; one per kind and name.
    virtual QList<ParsedSpecEntry> Parse(const QStringList& lines, SourceLanguage language) const = 0;
};

class LOUPE_EXPORT RpgSourceParser : public ISourceParser {
public:
    // Unknown is detected from the lines. RpgII (or a value outside the enumeration) is a
    // SourceParseException with SourceParse.LanguageNotSupported (the language's name).
    QList<ParsedSpecEntry> Parse(const QStringList& lines, SourceLanguage language) const override;

    static bool SupportsLanguage(SourceLanguage language);
    // The first line that is not blank starts with **FREE, in any case.
    static bool IsFullyFree(const QStringList& lines);
    // A line without code: blank, a // comment, or (unless fully free) an asterisk in column 7.
    static bool IsSkippable(const QString& line, bool fullyFree);

    // DCL-F, DCL-DS, DCL-PR, DCL-PI, CALLP and CALL: the words that begin a free-form statement
    // the parser reads.
    static const QStringList& StatementStarts();
    // CALL, CALLB and CALLP.
    static const QStringList& CallOperations();
    static QString FirstWord(const QString& text);
    // Trimmed and upper-cased.
    static QString NormalizeName(const QString& text);
};

} // namespace loupe
