/*
 * Builds C struct typedefs from field descriptions and lets gcc judge a member that uses them. The
 * layout functions only return lines of text; a caller passes these to Check as named headers, and
 * Check writes them and the member to a temporary folder that lasts for the one call. Check,
 * WithoutComments and Available start gcc through Run, which fills in the result only when gcc
 * ended normally and in time.
 */
#include "testing/ccheck/c_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifndef CCHECK_INCLUDE_DIR
#error "CCHECK_INCLUDE_DIR names the folder of the stand-in recio.h"
#endif

namespace ccheck {
namespace {

// A syntax check of a member of some hundred lines takes well under a second.
constexpr int CompilerTimeoutMs = 60000;
const QString Compiler = QStringLiteral("gcc");

QString Member(const Field& field)
{
    // Numbers: the decimal conversion of the mapping turns packed and zoned fields into
    // decimal types, which the host's compiler has and this one does not.
    if (field.numeric)
        return QStringLiteral("    double %1;").arg(field.name.toUpper());
    // C has no arrays of length zero, so a field without a length still gets one character.
    return QStringLiteral("    char %1[%2];").arg(field.name.toUpper()).arg(std::max(field.length, 1));
}

QStringList Struct(const QString& type, const QList<Field>& fields)
{
    // A format without fields becomes an empty struct, which gcc accepts as an extension.
    QStringList lines = {QStringLiteral("typedef struct {")};
    for (const Field& field : fields)
        lines.append(Member(field));
    lines.append(QStringLiteral("} %1;").arg(type));
    return lines;
}

Field ShapeOf(const ddslint::Statement& s, const ddslint::ReferenceResolver& reference)
{
    const ddslint::FieldShape shape = ddslint::FieldShapeOf(s, reference);
    return {s.name, shape.length, shape.decimals, shape.numeric};
}

bool Write(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((lines.join(u'\n') + u'\n').toLatin1());
    return file.error() == QFileDevice::NoError;
}

// Runs gcc; the output and exit code, or nothing when it did not end in its time.
bool Run(const QStringList& arguments, Result& result, QProcess::ProcessChannelMode channels)
{
    QProcess gcc;
    gcc.setProcessChannelMode(channels);
    gcc.start(Compiler, arguments);
    // The wait also fails when gcc could not be started, which is how Available learns that it is
    // missing. On a timeout the process is killed and waited for, so that none is left running.
    if (!gcc.waitForFinished(CompilerTimeoutMs) || gcc.exitStatus() != QProcess::NormalExit) {
        gcc.kill();
        gcc.waitForFinished(CompilerTimeoutMs);
        return false;
    }
    // Set for a failing compile too: ran says that gcc gave a verdict, exitCode says which.
    result.ran = true;
    result.exitCode = gcc.exitCode();
    result.output = QString::fromLocal8Bit(gcc.readAllStandardOutput());
    return true;
}

} // namespace

QStringList DisplayLayouts(const QStringList& dds, const ddslint::ReferenceResolver& reference)
{
    // A list rather than a map, so the types come out in the order of the source. An R statement
    // opens a format and later named statements join the last one opened; statements without a
    // name, or before the first format, add nothing.
    QList<QPair<QString, QList<Field>>> formats;
    for (const ddslint::Statement& s : ddslint::ParseStatements(dds)) {
        if (s.type == u'R')
            formats.append({s.name, {}});
        else if (!s.name.isEmpty() && !formats.isEmpty())
            formats.last().second.append(ShapeOf(s, reference));
    }
    QStringList lines;
    for (const auto& [name, fields] : formats)
        lines.append(Struct(name.toUpper() + QStringLiteral("_both_t"), fields));
    return lines;
}

QStringList DataLayouts(const QString& format, const QList<Field>& fields)
{
    return Struct(format.toUpper() + QStringLiteral("_both_t"), fields);
}

QStringList KeyLayouts(const QString& format, const QList<Field>& keys)
{
    return Struct(format.toUpper() + QStringLiteral("_key_t"), keys);
}

Result Check(const QStringList& member, const QList<QPair<QString, QStringList>>& headers)
{
    // Returned as it stands, with ran false and exit code -1, when the folder or a file cannot be
    // made.
    Result result;
    QTemporaryDir folder;
    if (!folder.isValid())
        return result;
    // The name is used as the file name unchanged, so it must be spelled just as the member's
    // #include has it.
    for (const auto& [name, lines] : headers) {
        if (!Write(folder.filePath(name), lines))
            return result;
    }
    const QString source = folder.filePath(QStringLiteral("member.c"));
    if (!Write(source, member))
        return result;
    // The return value can be ignored because result.ran tells the same. With -Werror a mere
    // warning, such as the one for a static prototype that is never defined, also gives a non-zero
    // exit code.
    Run({QStringLiteral("-std=c99"), QStringLiteral("-fsyntax-only"), QStringLiteral("-Wall"),
            QStringLiteral("-Werror"), QStringLiteral("-Wno-unknown-pragmas"),
            QStringLiteral("-I") + QStringLiteral(CCHECK_INCLUDE_DIR), QStringLiteral("-I") + folder.path(), source},
        result, QProcess::MergedChannels);
    return result;
}

QString WithoutComments(const QStringList& member)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString source = folder.filePath(QStringLiteral("member.c"));
    if (!Write(source, member))
        return {};
    Result result;
    // -fpreprocessed keeps gcc from opening includes or expanding macros, so no headers are needed
    // here, and -dD keeps the #define lines. The channels stay separate so that gcc's messages
    // cannot mix with the returned code.
    if (!Run({QStringLiteral("-fpreprocessed"), QStringLiteral("-dD"), QStringLiteral("-E"), source}, result,
            QProcess::SeparateChannels)
        || result.exitCode != 0)
        return {};
    return result.output;
}

bool Available()
{
    Result result;
    return Run({QStringLiteral("--version")}, result, QProcess::MergedChannels) && result.exitCode == 0;
}

} // namespace ccheck
