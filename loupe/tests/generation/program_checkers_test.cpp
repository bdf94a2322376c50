// The COBOL and C members of the matrix held to real compilers: GnuCOBOL over both dialects
// (with stand-in copybooks and the rewriting of the ILE phrases it lacks), gcc over the C
// program (with a stand-in recio.h and mapping headers), and gcc's preprocessor over a member
// whose text tries to close its comment.

#include "generation_fixtures.h"

#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/source_generation_service.h"
#include "testing/ccheck/c_check.h"
#include "testing/cobolcheck/cobol_check.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using loupe::GenerationOption;
using loupe::SourceGenerationService;

namespace {

// Gives the copybook and header builders the shape of a field that a display or print file refers
// to. The lambda owns a copy of the table, so it doesn't depend on the lifetime of the argument.
ddslint::ReferenceResolver Resolver(const loupe::GenerationTable& table)
{
    return [table](const QString& name) -> std::optional<ddslint::FieldShape> {
        const auto field = table.FindField(name);
        if (!field)
            return std::nullopt;
        return ddslint::FieldShape{field->Length(), field->Decimals(), field->IsNumeric()};
    };
}

// Turns the generator's fields into the field type of either checker, in table order. F is filled
// by position, so its members must stand in the order name, length, decimals, numeric.
template <typename F>
QList<F> Fields(const QList<loupe::GenerationField>& fields)
{
    QList<F> out;
    for (const auto& field : fields)
        out.append({field.Name(), field.Length(), field.Decimals(), field.IsNumeric()});
    return out;
}

QString Errors(const cobolcheck::Result& result)
{
    // Without this a compiler that fails silently would leave the failure message blank, and a
    // reader couldn't tell empty output from a lost one.
    return result.output.isEmpty() ? QStringLiteral("(no output)") : result.output;
}

} // namespace

TEST(ProgramCheckers, CobolMembersPassGnuCobolAndOnlyIlePhrasesFailUntouched)
{
    // An assertion and not a skip: on a machine without cobc the test fails, so the members can't
    // go unchecked unnoticed.
    ASSERT_TRUE(cobolcheck::Available()) << "cobc is not installed: scripts/setup installs gnucobol3";
    for (const GenerationOption option : {GenerationOption::CobolClassic, GenerationOption::CobolModern}) {
        for (const auto& c : fixtures::Matrix(option)) {
            const auto result = SourceGenerationService::Generate(c.request);
            ASSERT_TRUE(result.Succeeded())
                << c.name.toStdString() << ": " << result.FirstIssue().ToString().toStdString();
            const auto& request = c.request;
            const auto& table = request.Table();
            // One directory per case, removed when the iteration ends. A copybook left by an
            // earlier case could otherwise satisfy a COPY for which this case wrote nothing.
            QTemporaryDir copybooks;
            ASSERT_TRUE(copybooks.isValid());
            const auto resolver = Resolver(table);
            ASSERT_TRUE(cobolcheck::WriteCopybook(copybooks.path(), table.File(),
                cobolcheck::DatabaseCopybook(table.RecordFormat(), Fields<cobolcheck::Field>(table.Fields()))));
            ASSERT_TRUE(cobolcheck::WriteCopybook(copybooks.path(), request.DisplayFileName(),
                cobolcheck::DeviceCopybook(
                    request.DisplayFileName(), result.DisplayFileMember()->Lines(), resolver, false)));
            if (const auto companion = result.CompanionMember()) {
                // The companion's name is converted once and serves both as the copybook's name
                // and as the device name inside it, so the two can't drift apart.
                const QString name = loupe::CobolGenerator::CobolName(request.CompanionName());
                ASSERT_TRUE(cobolcheck::WriteCopybook(
                    copybooks.path(), name, cobolcheck::DeviceCopybook(name, companion->Lines(), resolver, true)));
            }

            const QStringList member = result.ProgramMember()->Lines();
            for (const QString& line : member)
                EXPECT_LE(line.size(), 72) << c.name.toStdString() << ": " << line.toStdString();
            // No name the program makes is a word the host's compiler reserves.
            EXPECT_EQ(cobolcheck::ReservedNamesDefined(member), QStringList()) << c.name.toStdString();
            // The result carries the rewritten lines and, in touched, the numbers of the lines
            // that were changed. The check of the untouched member below depends on those numbers.
            const auto rewritten = cobolcheck::RewriteForGnuCobol(member,
                loupe::CobolGenerator::Qualified(loupe::CobolGenerator::FirstKeyName(request), table.RecordFormat()));
            for (const QString& dialect : cobolcheck::ReservingDialects()) {
                const std::string where = c.name.toStdString() + ", -std=" + dialect.toStdString();
                const auto checked = cobolcheck::Check(rewritten.lines, copybooks.path(), dialect);
                ASSERT_TRUE(checked.ran) << where;
                EXPECT_EQ(checked.exitCode, 0) << where << "\n" << Errors(checked).toStdString();

                // The member as generated has to fail, and only on lines the rewriting touched. An
                // error on another line would mean that the difference between the two runs is
                // more than the replaced ILE phrases.
                const auto untouched = cobolcheck::Check(member, copybooks.path(), dialect);
                ASSERT_TRUE(untouched.ran) << where;
                EXPECT_NE(untouched.exitCode, 0) << where;
                for (const auto& error : untouched.errors) {
                    EXPECT_TRUE(rewritten.touched.contains(error.line))
                        << where << ": line " << error.line << " " << member.value(error.line - 1).toStdString() << ": "
                        << error.text.toStdString();
                }
            }
        }
    }
}

TEST(ProgramCheckers, CMembersPassGcc)
{
    ASSERT_TRUE(ccheck::Available()) << "gcc is not installed";
    for (const auto& c : fixtures::Matrix(GenerationOption::CSource)) {
        const auto result = SourceGenerationService::Generate(c.request);
        ASSERT_TRUE(result.Succeeded()) << c.name.toStdString() << ": " << result.FirstIssue().ToString().toStdString();
        const auto& table = c.request.Table();
        // Each pair is a header's name and its lines. The key layout is built from KeyFields()
        // alone, while the record layout takes all the table's fields.
        const QList<QPair<QString, QStringList>> headers = {
            {QStringLiteral("dspf"), ccheck::DisplayLayouts(result.DisplayFileMember()->Lines(), Resolver(table))},
            {QStringLiteral("dbf"), ccheck::DataLayouts(table.RecordFormat(), Fields<ccheck::Field>(table.Fields()))},
            {QStringLiteral("dbfkey"),
                ccheck::KeyLayouts(table.RecordFormat(), Fields<ccheck::Field>(table.KeyFields()))},
        };
        const QStringList member = result.ProgramMember()->Lines();
        for (const QString& line : member)
            EXPECT_LE(line.size(), 80) << c.name.toStdString() << ": " << line.toStdString();
        const auto checked = ccheck::Check(member, headers);
        ASSERT_TRUE(checked.ran) << c.name.toStdString();
        EXPECT_EQ(checked.exitCode, 0) << c.name.toStdString() << "\n" << checked.output.toStdString();
    }
}

TEST(ProgramCheckers, NoMemberTextLeavesTheCComment)
{
    ASSERT_TRUE(ccheck::Available()) << "gcc is not installed";
    // The description closes the comment, declares a variable and opens a new comment. Written
    // unchanged into a comment, it would leave the declaration behind as code once the comments
    // are stripped.
    const QString escape = QStringLiteral("Stock */ } int escaped = 1; { /* more");
    const auto result = SourceGenerationService::Generate(
        fixtures::CustomerRequest(GenerationOption::CSource).WithDescription(escape));
    ASSERT_TRUE(result.Succeeded());
    const QString code = ccheck::WithoutComments(result.ProgramMember()->Lines());
    // A null result has to stop the test: no search in it would succeed, and the absences checked
    // below would hold without proving anything. The search for main shows that real code is left.
    ASSERT_FALSE(code.isNull());
    EXPECT_TRUE(code.contains(QStringLiteral("int main(void)")));
    for (const char* piece : {"escaped", "Stock", "more"})
        EXPECT_FALSE(code.contains(QString::fromLatin1(piece))) << piece;
}
