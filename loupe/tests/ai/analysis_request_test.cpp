// The request check that every backend runs first, and the line count of the estimates.

#include "loupe/ai/analysis_request.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Spoils one part of a valid request at a time and compares the key of the message that Validate
// returns. Request supplies the fixed member and lets each case choose instructions, lines and
// target. A second test counts lines across the main and related members and checks that the kind
// is part of a request's identity.
const QualifiedObjectName Member(
    QStringLiteral("ORDLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), QStringLiteral("RPGLE"));
const QualifiedObjectName Target(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), {});

// The target defaults to a valid one, so a case names it only when the target is what should fail.
SourceAnalysisRequest Request(QString instructions, QStringList lines, QualifiedObjectName target = Target)
{
    return SourceAnalysisRequest(Member, std::move(target), std::move(instructions), {}, std::move(lines));
}

} // namespace

TEST(SourceAnalysisRequest, ValidateReportsTheFirstFailingCheck)
{
    const QStringList lines = {QStringLiteral("     C                   RETURN")};
    // Instructions are missing here too, so this also fixes the order: source lines are checked
    // before instructions.
    EXPECT_EQ(Request(QString(), {}).Validate().Key(), QStringLiteral("Analysis.NoSourceLines"));
    EXPECT_EQ(Request(QStringLiteral(" \t"), lines).Validate().Key(), QStringLiteral("Analysis.InstructionsMissing"));
    EXPECT_EQ(
        Request(QStringLiteral("Review"), lines, Member).Validate().Key(), QStringLiteral("ObjectName.SameAsSource"));
    // A target without a library is refused even though its other parts are filled in.
    EXPECT_EQ(Request(QStringLiteral("Review"), lines, Target.WithLibrary({})).Validate().Key(),
        QStringLiteral("ObjectName.Required"));
    // Success is an empty message, not a separate flag.
    EXPECT_TRUE(Request(QStringLiteral("Review"), lines).Validate().IsEmpty());
}

TEST(SourceAnalysisRequest, TotalLineCountAddsTheRelatedMembers)
{
    const SourceAnalysisRequest request(Member, Target, QStringLiteral("Review"), {},
        {QStringLiteral("a"), QStringLiteral("b")}, {}, {},
        {AnalysisSourceMember(QualifiedObjectName::ForMember(QStringLiteral("CUSTMAST"), {}), {QStringLiteral("x")}),
            AnalysisSourceMember(QualifiedObjectName::ForMember(QStringLiteral("EMPTY"), {}), {})});
    // Two lines of the main member, one of CUSTMAST and none of EMPTY: 2 + 1 + 0 = 3.
    EXPECT_EQ(request.TotalLineCount(), 3);
    EXPECT_EQ(request.Kind(), AnalysisKind::SourceMember);
    EXPECT_EQ(request.WithKind(AnalysisKind::Cl).Kind(), AnalysisKind::Cl);
    // The two requests differ in nothing but the kind, so equality must compare it.
    EXPECT_NE(request.WithKind(AnalysisKind::Cl), request);
}
