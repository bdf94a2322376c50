#pragma once
// The syntax tree of one DDS source member (physical, logical, display or printer file): its
// file-level keywords and record formats with their fields, key fields and keywords, every
// keyword split into name and arguments and tagged with the conditioning indicators of its
// statement. Nothing is interpreted beyond the syntax and the kind of file; DdsModelBuilder
// draws the facts of a join logical file from it. Values: immutable, usable from any thread.

#include "loupe/loupe_export.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace loupe {

enum class DdsFileKind : qint32 {
    Undetermined = 0,
    Display = 1,
    Physical = 2,
    Logical = 3, // join logical files too
    Printer = 4,
};

// From the usage column: blank, N or any other letter is Default.
enum class DdsUsage : qint32 {
    Default = 0,
    Input = 1,   // I
    Output = 2,  // O
    Both = 3,    // B
    Hidden = 4,  // H
    Message = 5, // M
    Program = 6, // P
};

class LOUPE_EXPORT DdsIndicator {
public:
    DdsIndicator() = default;
    DdsIndicator(int number, bool negated);

    // 1 to 99.
    int Number() const { return m_number; }
    bool Negated() const { return m_negated; }

    bool operator==(const DdsIndicator&) const = default;
    // N03 when negated, 25 otherwise: at least two digits.
    QString ToString() const;

private:
    int m_number = 0;
    bool m_negated = false;
};

class LOUPE_EXPORT DdsKeyword {
public:
    DdsKeyword() = default;
    // quotedArguments tells, argument by argument, which were written between apostrophes;
    // missing flags count as false.
    DdsKeyword(
        QString name, QStringList arguments, QList<bool> quotedArguments, QList<DdsIndicator> conditions, int line);

    // Upper case.
    const QString& Name() const { return m_name; }
    // In order; a quoted argument as written inside its apostrophes, any other upper-cased.
    // Empty when the keyword has no parenthesis.
    const QStringList& Arguments() const { return m_arguments; }
    const QList<bool>& QuotedArguments() const { return m_quotedArguments; }
    bool IsQuoted(qsizetype index) const { return m_quotedArguments.value(index, false); }
    // Of the statement that carries the keyword; all its keywords share them.
    const QList<DdsIndicator>& Conditions() const { return m_conditions; }
    // 1-based number of the statement's first source line.
    int Line() const { return m_line; }

    QString First() const { return m_arguments.value(0); }
    QString Second() const { return m_arguments.value(1); }
    // The first argument as a whole number when it lies in 1..99: CA03(03 'Exit') gives 3.
    std::optional<int> ResponseIndicator() const;

    // clang-format off
    DdsKeyword WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    DdsKeyword WithArguments(QStringList v) const { auto c = *this; c.m_arguments = std::move(v); return c; }
    DdsKeyword WithQuotedArguments(QList<bool> v) const { auto c = *this; c.m_quotedArguments = std::move(v); return c; }
    DdsKeyword WithConditions(QList<DdsIndicator> v) const { auto c = *this; c.m_conditions = std::move(v); return c; }
    DdsKeyword WithLine(int v) const { auto c = *this; c.m_line = v; return c; }
    // clang-format on

    bool operator==(const DdsKeyword&) const = default;
    // NAME, or NAME(ARG ARG) with quoted arguments shown without their apostrophes.
    QString ToString() const;

private:
    QString m_name;
    QStringList m_arguments;
    QList<bool> m_quotedArguments;
    QList<DdsIndicator> m_conditions;
    int m_line = 0;
};

// The first keyword of that name ignoring case, or none.
LOUPE_EXPORT std::optional<DdsKeyword> FindDdsKeyword(const QList<DdsKeyword>& keywords, const QString& name);

// One field or constant statement of a record format.
class LOUPE_EXPORT DdsField {
public:
    DdsField() = default;
    DdsField(QString name, int length, QChar dataType, int decimals, DdsUsage usage, int row, int column,
        bool referenced, QString text, QList<DdsKeyword> keywords, int line);

    // Columns 19-28 trimmed and upper-cased; empty for a constant.
    const QString& Name() const { return m_name; }
    int Length() const { return m_length; }
    // Upper case; a blank when not given.
    QChar DataType() const { return m_dataType; }
    int Decimals() const { return m_decimals; }
    DdsUsage Usage() const { return m_usage; }
    // Screen or print line and position.
    int Row() const { return m_row; }
    int Column() const { return m_column; }
    // R in column 29.
    bool Referenced() const { return m_referenced; }
    // The constant that opens the keyword area; empty when there is none.
    const QString& Text() const { return m_text; }
    // The statement's keywords, then those of the keyword-only statements after it.
    const QList<DdsKeyword>& Keywords() const { return m_keywords; }
    int Line() const { return m_line; }

    bool IsConstant() const { return m_name.isEmpty(); }
    bool AllowsInput() const { return m_usage == DdsUsage::Input || m_usage == DdsUsage::Both; }
    std::optional<DdsKeyword> FindKeyword(const QString& name) const { return FindDdsKeyword(m_keywords, name); }
    bool HasKeyword(const QString& name) const { return FindKeyword(name).has_value(); }

    // clang-format off
    DdsField WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    DdsField WithLength(int v) const { auto c = *this; c.m_length = v; return c; }
    DdsField WithDataType(QChar v) const { auto c = *this; c.m_dataType = v; return c; }
    DdsField WithDecimals(int v) const { auto c = *this; c.m_decimals = v; return c; }
    DdsField WithUsage(DdsUsage v) const { auto c = *this; c.m_usage = v; return c; }
    DdsField WithRow(int v) const { auto c = *this; c.m_row = v; return c; }
    DdsField WithColumn(int v) const { auto c = *this; c.m_column = v; return c; }
    DdsField WithReferenced(bool v) const { auto c = *this; c.m_referenced = v; return c; }
    DdsField WithText(QString v) const { auto c = *this; c.m_text = std::move(v); return c; }
    DdsField WithKeywords(QList<DdsKeyword> v) const { auto c = *this; c.m_keywords = std::move(v); return c; }
    DdsField WithLine(int v) const { auto c = *this; c.m_line = v; return c; }
    // clang-format on

    bool operator==(const DdsField&) const = default;

private:
    QString m_name;
    int m_length = 0;
    QChar m_dataType = u' ';
    int m_decimals = 0;
    DdsUsage m_usage = DdsUsage::Default;
    int m_row = 0;
    int m_column = 0;
    bool m_referenced = false;
    QString m_text;
    QList<DdsKeyword> m_keywords;
    int m_line = 0;
};

class LOUPE_EXPORT DdsRecordFormat {
public:
    DdsRecordFormat() = default;
    DdsRecordFormat(QString name, QList<DdsKeyword> keywords, QList<DdsField> fields, QStringList keys, int line);

    const QString& Name() const { return m_name; }
    // The R line's keywords, then those of the format's H, J, O and S statements (each after
    // its marker keyword HELP, JOIN, OMIT or SELECT) and of keyword-only statements before
    // its first field, in source order.
    const QList<DdsKeyword>& Keywords() const { return m_keywords; }
    const QList<DdsField>& Fields() const { return m_fields; }
    // Names of the K statements in source order.
    const QStringList& Keys() const { return m_keys; }
    // The keywords of each K statement (DESCEND, SIGNED, ...), parallel to Keys.
    const QList<QList<DdsKeyword>>& KeyKeywords() const { return m_keyKeywords; }
    int Line() const { return m_line; }

    bool IsSubfile() const { return HasKeyword(QStringLiteral("SFL")); }
    bool IsSubfileControl() const { return HasKeyword(QStringLiteral("SFLCTL")); }
    QString SubfileName() const;

    std::optional<DdsKeyword> FindKeyword(const QString& name) const { return FindDdsKeyword(m_keywords, name); }
    bool HasKeyword(const QString& name) const { return FindKeyword(name).has_value(); }
    QList<DdsKeyword> KeywordsNamed(const QString& name) const;
    std::optional<DdsField> FindField(const QString& name) const;

    // clang-format off
    DdsRecordFormat WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    DdsRecordFormat WithKeywords(QList<DdsKeyword> v) const { auto c = *this; c.m_keywords = std::move(v); return c; }
    DdsRecordFormat WithFields(QList<DdsField> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    DdsRecordFormat WithKeys(QStringList v) const { auto c = *this; c.m_keys = std::move(v); return c; }
    DdsRecordFormat WithLine(int v) const { auto c = *this; c.m_line = v; return c; }
    DdsRecordFormat WithKeyKeywords(QList<QList<DdsKeyword>> v) const { auto c = *this; c.m_keyKeywords = std::move(v); return c; }
    // clang-format on

    bool operator==(const DdsRecordFormat&) const = default;

private:
    QString m_name;
    QList<DdsKeyword> m_keywords;
    QList<DdsField> m_fields;
    QStringList m_keys;
    int m_line = 0;
    QList<QList<DdsKeyword>> m_keyKeywords;
};

// The parse of one member.
class LOUPE_EXPORT DdsSource {
public:
    DdsSource() = default;
    DdsSource(DdsFileKind kind, QList<DdsKeyword> keywords, QList<DdsRecordFormat> records);

    DdsFileKind Kind() const { return m_kind; }
    // Every keyword before the first R statement, whatever the statement.
    const QList<DdsKeyword>& Keywords() const { return m_keywords; }
    const QList<DdsRecordFormat>& Records() const { return m_records; }

    bool UsesIndicatorArea() const { return HasKeyword(QStringLiteral("INDARA")); }
    // Every indicator number that conditions a keyword anywhere, once each, ascending.
    QList<int> ConditioningIndicators() const;

    std::optional<DdsKeyword> FindKeyword(const QString& name) const { return FindDdsKeyword(m_keywords, name); }
    bool HasKeyword(const QString& name) const { return FindKeyword(name).has_value(); }
    std::optional<DdsRecordFormat> FindRecord(const QString& name) const;

    // clang-format off
    DdsSource WithKind(DdsFileKind v) const { auto c = *this; c.m_kind = v; return c; }
    DdsSource WithKeywords(QList<DdsKeyword> v) const { auto c = *this; c.m_keywords = std::move(v); return c; }
    DdsSource WithRecords(QList<DdsRecordFormat> v) const { auto c = *this; c.m_records = std::move(v); return c; }
    // clang-format on

    bool operator==(const DdsSource&) const = default;

private:
    DdsFileKind m_kind = DdsFileKind::Undetermined;
    QList<DdsKeyword> m_keywords;
    QList<DdsRecordFormat> m_records;
};

} // namespace loupe
