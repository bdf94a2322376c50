// The boundary check of what the model writes into host commands, DDS and SQL.

#include "loupe/model/host_text_rules.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::LocalizedMessage;

// Each text goes through the four predicates, so the table also shows where the rules differ: a
// text that is no name may still stand between quotes.
TEST(HostTextRules, EachKindOfTextHasItsRule)
{
    struct Case {
        const char* what;
        QString text;
        bool name;
        bool qualified;
        bool number;
        bool quotable;
    };
    // Names are trimmed and allow up to ten characters. A.B_C$9 passes only as a qualified name,
    // which also takes one slash with a part on each side. A number is an optional sign, digits
    // and at most one point, with no blanks around it. Quoted text takes apostrophes, but not
    // control characters, line separators or invisible formatting characters, which could break or
    // disguise a line.
    const Case cases[] = {
        {"a plain name", QStringLiteral("CUST"), true, true, false, true},
        {"a name in lower case between blanks", QStringLiteral(" cust "), true, true, false, true},
        {"#, $ and @ first", QStringLiteral("#CUST"), true, true, false, true},
        {"period and underscore inside", QStringLiteral("A.B_C$9"), false, true, false, true},
        {"ten characters", QStringLiteral("ABCDEFGHIJ"), true, true, false, true},
        {"eleven characters", QStringLiteral("ABCDEFGHIJK"), false, false, false, true},
        {"a digit first", QStringLiteral("1ABC"), false, false, false, true},
        {"a parameter break", QStringLiteral("A) AUT(*ALL"), false, false, false, true},
        {"CR LF inside", QStringLiteral("A\r\nB"), false, false, false, false},
        {"empty", QStringLiteral(""), false, false, false, true},
        {"a letter outside A-Z", QStringLiteral("CAFÉ"), false, false, false, true},
        {"library and file", QStringLiteral("lib/file"), false, true, false, true},
        {"library and file with a period", QStringLiteral("LIB.FILE"), false, true, false, true},
        {"three parts", QStringLiteral("A/B/C"), false, false, false, true},
        {"a slash alone", QStringLiteral("/FILE"), false, false, false, true},
        {"a signed decimal", QStringLiteral("-0012.5"), false, false, true, true},
        {"a point without integer digits", QStringLiteral("+.5"), false, false, true, true},
        {"an injected condition", QStringLiteral("1 OR 1=1"), false, false, false, true},
        {"a group separator", QStringLiteral("1,000"), false, false, false, true},
        {"an exponent", QStringLiteral("1E3"), false, false, false, true},
        {"two points", QStringLiteral("1.2.3"), false, false, false, true},
        {"a sign alone", QStringLiteral("-"), false, false, false, true},
        {"blanks around a number", QStringLiteral(" 5"), false, false, false, true},
        {"an apostrophe in a description", QStringLiteral("Bob's orders"), false, false, false, true},
        {"a tab", QStringLiteral("A\tB"), false, false, false, false},
        {"a line separator", QStringLiteral("A\u2028B"), false, false, false, false},
        {"NUL", QString(QChar(u'\0')), false, false, false, false},
        {"a zero-width space", QStringLiteral("A\u200BB"), false, false, false, false},
        {"a right-to-left override", QStringLiteral("A\u202EB"), false, false, false, false},
    };
    // The text is not shown on a failure because some of the texts are invisible, so the
    // description identifies the case.
    for (const Case& c : cases) {
        EXPECT_EQ(HostTextRules::IsName(c.text), c.name) << c.what;
        EXPECT_EQ(HostTextRules::IsQualifiedName(c.text), c.qualified) << c.what;
        EXPECT_EQ(HostTextRules::IsNumber(c.text), c.number) << c.what;
        EXPECT_EQ(HostTextRules::IsQuotableText(c.text), c.quotable) << c.what;
    }
}

// A Check function returns a message, empty when the text passes, and a Require function throws an
// error that carries the same kind of message.
TEST(HostTextRules, RefusalsNameTheRoleAndTheValue)
{
    const LocalizedMessage library = HostTextRules::RoleLabel(HostTextRole::Library);
    EXPECT_EQ(library.Key(), QStringLiteral("Model.Role.Library"));
    // The role goes into the message as a message of its own, not as finished text, so it can be
    // shown in the reader's language along with the rest.
    EXPECT_EQ(HostTextRules::CheckName(QStringLiteral("A) AUT(*ALL"), library),
        LocalizedMessage::Create(QString::fromLatin1(HostTextRules::BadNameKey),
            {QVariant::fromValue(library), QStringLiteral("A) AUT(*ALL")}));
    EXPECT_TRUE(HostTextRules::CheckName(QStringLiteral("#CUST"), library).IsEmpty());

    // Caught by hand and not with EXPECT_THROW, because the message inside the error is examined
    // too.
    try {
        HostTextRules::RequireNumber(QStringLiteral("1,000"), HostTextRole::ConditionValue);
        FAIL() << "1,000 passed";
    } catch (const platform::ArgumentError& error) {
        // The error is caught as a plain argument error and still has to offer its localized
        // message through the second interface, on which code that shows errors to the user can
        // rely.
        const auto* source = dynamic_cast<const platform::IMessageSource*>(&error);
        ASSERT_NE(source, nullptr);
        const LocalizedMessage message = source->UserMessage();
        EXPECT_EQ(message.Key(), QString::fromLatin1(HostTextRules::BadNumberKey));
        EXPECT_EQ(
            message.Arguments()[0].value<LocalizedMessage>(), HostTextRules::RoleLabel(HostTextRole::ConditionValue));
        EXPECT_EQ(message.Arguments()[1].toString(), QStringLiteral("1,000"));
    }
    // The accepted texts matter as much as the refused ones: a sign with leading zeros and an
    // apostrophe in a description are ordinary input and must not throw.
    EXPECT_NO_THROW(HostTextRules::RequireNumber(QStringLiteral("-0012.5"), HostTextRole::ConditionValue));
    EXPECT_NO_THROW(HostTextRules::RequireQuotedText(QStringLiteral("Bob's orders"), HostTextRole::Description));
    EXPECT_THROW(HostTextRules::RequireQuotedText(QStringLiteral("A\nB"), HostTextRole::FieldText), HostTextError);
    // The library part is fine here. The blank inside the object part is what refuses the name.
    EXPECT_THROW(
        HostTextRules::RequireQualifiedName(QStringLiteral("L/A B"), HostTextRole::SharedFormat), HostTextError);
    EXPECT_NO_THROW(HostTextRules::RequireName(QStringLiteral(" mylib "), HostTextRole::Library));
}

// The model is given some texts that break a rule but are not written, and then one bad text in
// each of five places, whose reported order is compared.
TEST(HostTextRules, AModelIsWalkedInTheOrderItsTextsAreWritten)
{
    // The second field of ORD holds a line feed, which is no name. Its entry is excluded below, so
    // it has to stay out of the result.
    const auto cust = fixtures::Node(fixtures::Table("CUST", {fixtures::Field("CUSTNO"), fixtures::Field("NAME")}));
    const auto ord = fixtures::Node(fixtures::Table("ORD", {fixtures::Field("CUSTNO"), fixtures::Field("X\nY")}));
    const auto relation = fixtures::Relation(cust, ord, "CUSTNO", "CUSTNO");
    // This second pair joins on a field name with a blank in it and is the one problem the first
    // check may find.
    relation->AddFieldPair(FieldPair(QStringLiteral("NAME"), QStringLiteral("BAD NAME")));
    cust->SetIsPrimary(true);
    WorkspaceModel model(fixtures::Source().WithText(QStringLiteral("Bob's orders")), {cust, ord}, {relation},
        fixtures::EntriesOf({cust, ord}));
    // It returns the model's own entry, so the changes made through it reach the model. Entries
    // are looked up by field name, which still works after an entry has been renamed.
    const auto entry = [&](const TableNodePtr& node, const char* field) {
        return fixtures::EntryOf(model, node.get(), QString::fromLatin1(field));
    };
    // Not written: an excluded entry's bad field name, a null test's values, a compare field's values.
    entry(ord, "X\nY")->SetIsIncluded(false);
    entry(cust, "NAME")->SetHeading(QStringLiteral("Bob's"));
    // The null test writes no value and the comparison writes its compare field NAME in place of
    // the value, so neither "1 OR 1=1" nor "x\n" is looked at. The result is not assigned back to
    // the model, which gets other group lists below.
    EXPECT_TRUE(HostTextRules::Check(
                    model.WithGroupLists(QList<EntryGroupList>{EntryGroupList(SelectOmitKind::Select,
                        {EntryGroup(QStringLiteral("NAME"), ConditionKind::NullTest, QStringLiteral("EQ"),
                             QStringList{QStringLiteral("1 OR 1=1")}, true, QString()),
                            EntryGroup(QStringLiteral("CUSTNO"), ConditionKind::Comparison, QStringLiteral("EQ"),
                                QStringList{QStringLiteral("x\n")}, false, QStringLiteral("NAME"))})}))
                    .size()
        == 1); // only the pair's BAD NAME

    // The problem's target is the entry's current name, so after this change the entry is reported
    // under the bad name itself.
    entry(ord, "CUSTNO")->SetName(QStringLiteral("ORD CUST"));
    entry(cust, "NAME")
        ->SetFormat(FormatSpec(FormatKind::ObjectReference, std::nullopt, 0, 0, QStringLiteral("L.T.X")));
    // The access path reference LIB/#REF is a valid qualified name and must not appear in the
    // result. Of the two list values only 1,000 is refused, for its group separator.
    model = model.WithSource(model.Source().WithLibrary(QStringLiteral("A) AUT(*ALL")))
                .WithOptions(ModelOptions::Default().WithAccessPathReference(QStringLiteral("LIB/#REF")))
                .WithGroupLists(QList<EntryGroupList>{EntryGroupList(SelectOmitKind::Omit,
                    {EntryGroup(QStringLiteral("NAME"), ConditionKind::ValueList, QString(),
                        QStringList{QStringLiteral("1"), QStringLiteral("1,000")}, true, QString())})});

    // Each problem becomes role=value@target. The first 11 characters cut from the role key are
    // "Model.Role.", so Model.Role.Library gives Library.
    QStringList seen;
    for (const HostTextProblem& problem : HostTextRules::Check(model)) {
        const QVariantList arguments = problem.Message.Arguments();
        seen.append(arguments[0].value<LocalizedMessage>().Key().mid(11) + u'=' + arguments[1].toString() + u'@'
            + problem.Target);
    }
    // Source first, then the join, the entries in their order, and last the conditions. The
    // library and the join field belong to no entry, so nothing follows their @ sign.
    EXPECT_EQ(seen,
        (QStringList{QStringLiteral("Library=A) AUT(*ALL@"), QStringLiteral("JoinField=BAD NAME@"),
            QStringLiteral("ObjectReference=L.T.X@NAME"), QStringLiteral("EntryName=ORD CUST@ORD CUST"),
            QStringLiteral("ConditionValue=1,000@NAME")}));

    // RequireSafe throws for the first problem in the order of Check, so the user is shown the
    // text that would be written first.
    try {
        HostTextRules::RequireSafe(model);
        FAIL() << "an unsafe model passed";
    } catch (const HostTextError& error) {
        EXPECT_EQ(error.UserMessage(), HostTextRules::Check(model).front().Message);
    }
}
