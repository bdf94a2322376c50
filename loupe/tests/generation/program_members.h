#pragma once
// Reading the COBOL and C members in the tests: a paragraph or routine by its number, the
// paragraph labels and routine definitions in member order.

#include "loupe/generation/c/c_generator.h"
#include "loupe/generation/cobol/cobol_generator.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace members {

// The lines of a COBOL paragraph: its label up to the separator of the next banner.
inline QStringList Paragraph(const QStringList& lines, int number)
{
    const QString label = QString(7, u' ') + loupe::CobolGenerator::ParagraphName(number) + u'.';
    const qsizetype start = lines.indexOf(label);
    if (start < 0)
        return {};
    QStringList body;
    for (qsizetype i = start; i < lines.size() && !lines[i].startsWith(QStringLiteral("      ****")); ++i)
        body.append(lines[i]);
    return body;
}

// The numbers of the paragraph labels, in member order.
inline QList<int> ParagraphNumbers(const QStringList& lines)
{
    static const QRegularExpression label(QStringLiteral("^       (\\d{4})-[A-Z0-9-]+\\.$"));
    QList<int> numbers;
    for (const QString& line : lines) {
        const auto match = label.match(line);
        if (match.hasMatch())
            numbers.append(match.captured(1).toInt());
    }
    return numbers;
}

// The lines of a C routine: its head up to its closing brace.
inline QStringList Routine(const QStringList& lines, int number)
{
    const QString head
        = QStringLiteral("static void ") + loupe::CGenerator::RoutineName(number) + QStringLiteral("(void)");
    const qsizetype start = lines.indexOf(head);
    if (start < 0)
        return {};
    QStringList body;
    for (qsizetype i = start; i < lines.size(); ++i) {
        body.append(lines[i]);
        if (lines[i] == QStringLiteral("}"))
            break;
    }
    return body;
}

// The numbers of the routines defined (heads without a semicolon), or declared, in order.
inline QList<int> RoutineNumbers(const QStringList& lines, bool prototypes)
{
    static const QRegularExpression head(QStringLiteral("^static void r(\\d{4})_\\w+\\(void\\)(;?)$"));
    QList<int> numbers;
    for (const QString& line : lines) {
        const auto match = head.match(line);
        if (match.hasMatch() && match.captured(2).isEmpty() != prototypes)
            numbers.append(match.captured(1).toInt());
    }
    return numbers;
}

// Every line without its indentation.
inline QStringList Trimmed(const QStringList& lines)
{
    QStringList trimmed;
    for (const QString& line : lines)
        trimmed.append(line.trimmed());
    return trimmed;
}

} // namespace members
