// Model entries: what each setter stores and which notifications follow, in order.

#include "loupe/model/model_entry.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace loupe;
using fixtures::PropertyLog;

namespace {

// The field brings its own type, length and decimals, so a test can tell the field's values from
// overrides set on the entry.
std::shared_ptr<ModelEntry> NewEntry()
{
    return std::make_shared<ModelEntry>(fixtures::Node("CUSTOMER", {QStringLiteral("CUSTNO")}),
        fixtures::Field("CUSTNO", "P", 7, 0).WithText(QStringLiteral("Customer")));
}

} // namespace

// What counts as unset differs by property: 0 for the key position, -1 for the decimals because 0
// decimals is a valid choice, and "-" for the texts. FieldTypeText() is filled all the same, since
// it shows the field's own 7,0 P and not an override.
TEST(ModelEntry, StartsIncludedWithoutOverrides)
{
    const auto entry = NewEntry();
    EXPECT_TRUE(entry->IsIncluded());
    EXPECT_TRUE(entry->Name().isEmpty());
    // With no name of its own the entry goes by the field's name.
    EXPECT_EQ(entry->EffectiveName(), QStringLiteral("CUSTNO"));
    EXPECT_EQ(entry->KeyPosition(), 0);
    EXPECT_EQ(entry->KeyText(), QStringLiteral("-"));
    EXPECT_EQ(entry->Decimals(), -1);
    EXPECT_EQ(entry->Flags(), EntryFlags::Default());
    EXPECT_EQ(entry->Format(), FormatSpec::Default());
    EXPECT_EQ(entry->FormatText(), QStringLiteral("-"));
    EXPECT_EQ(entry->UsageCode(), QStringLiteral("-"));
    EXPECT_FALSE(entry->HasOverrides());
    EXPECT_EQ(entry->TableName(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(entry->FieldTypeText(), QStringLiteral("7,0 P"));
    // An entry can't exist without its table node, so the constructor throws for null.
    EXPECT_THROW(ModelEntry(nullptr, fixtures::Field("X")), platform::ArgumentNullError);
}

// The steps run in order on one entry, and each starts from what the earlier ones left behind:
// "the same name again" is silent only because CUST is already stored. Adding or moving a step can
// change what later ones notify.
TEST(ModelEntry, EachSetterStoresItsRuleAndNotifiesOnlyRealChanges)
{
    // set makes the change, stored looks at the result, and notified is the complete list of
    // property names in order. An empty list means that the value, once brought into its stored
    // form, equalled the old one.
    struct Step {
        const char* what;
        std::function<void(ModelEntry&)> set;
        std::function<bool(const ModelEntry&)> stored;
        QStringList notified;
    };
    // Values are brought into form before they are compared: key position -3 becomes 0 and
    // decimals -7 become -1, which are already stored, so nothing is notified. Descending is part
    // of Flags: SetDescending() notifies Descending and then Flags, while SetFlags() notifies
    // Flags first and Descending only if it changes. The lower-case data type notifies
    // HasOverrides although decimals 0 had already made it true, so that notice goes with the
    // changed value and not with a changed result.
    const Step steps[] = {
        {"name trimmed and upper-cased", [](ModelEntry& e) { e.SetName(QStringLiteral("  cust ")); },
            [](const ModelEntry& e) { return e.Name() == u"CUST" && e.EffectiveName() == u"CUST"; },
            {QStringLiteral("Name"), QStringLiteral("EffectiveName")}},
        {"the same name again", [](ModelEntry& e) { e.SetName(QStringLiteral("CUST")); },
            [](const ModelEntry& e) { return e.Name() == u"CUST"; }, {}},
        {"blank name", [](ModelEntry& e) { e.SetName(QStringLiteral("   ")); },
            [](const ModelEntry& e) { return e.Name().isEmpty() && e.EffectiveName() == u"CUSTNO"; },
            {QStringLiteral("Name"), QStringLiteral("EffectiveName")}},
        {"negative key position", [](ModelEntry& e) { e.SetKeyPosition(-3); },
            [](const ModelEntry& e) { return e.KeyPosition() == 0; }, {}},
        {"key position 2", [](ModelEntry& e) { e.SetKeyPosition(2); },
            [](const ModelEntry& e) { return e.IsKey() && e.KeyText() == u"#2"; },
            {QStringLiteral("KeyPosition"), QStringLiteral("IsKey"), QStringLiteral("KeyText")}},
        {"descending", [](ModelEntry& e) { e.SetDescending(true); },
            [](const ModelEntry& e) { return e.Descending() && e.Flags() == EntryFlags().WithDescending(true); },
            {QStringLiteral("Descending"), QStringLiteral("Flags")}},
        {"flags without descend", [](ModelEntry& e) { e.SetFlags(EntryFlags().WithSigned(true)); },
            [](const ModelEntry& e) { return !e.Descending() && e.Flags().Signed(); },
            {QStringLiteral("Flags"), QStringLiteral("Descending")}},
        {"equal flags", [](ModelEntry& e) { e.SetFlags(EntryFlags().WithSigned(true)); },
            [](const ModelEntry& e) { return e.Flags().Signed(); }, {}},
        {"default flags", [](ModelEntry& e) { e.SetFlags(EntryFlags::Default()); },
            [](const ModelEntry& e) { return e.Flags() == EntryFlags::Default(); }, {QStringLiteral("Flags")}},
        {"descending false again", [](ModelEntry& e) { e.SetDescending(false); },
            [](const ModelEntry& e) { return !e.Descending(); }, {}},
        {"usage", [](ModelEntry& e) { e.SetUsage(FieldUsage::Both); },
            [](const ModelEntry& e) { return e.UsageCode() == u"B" && e.UsageLetter() == u'B'; },
            {QStringLiteral("Usage")}},
        {"format",
            [](ModelEntry& e) {
                // The lower-case field name comes out as NAME in the format text.
                e.SetFormat(FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("name")}, 1, 3, {}));
            },
            [](const ModelEntry& e) { return e.FormatText() == u"SST(NAME 1 3)"; },
            {QStringLiteral("Format"), QStringLiteral("FormatText")}},
        {"an equal format in another list",
            [](ModelEntry& e) {
                // A separate list with equal contents. Formats are compared by content, so this
                // counts as no change.
                e.SetFormat(FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("name")}, 1, 3, {}));
            },
            [](const ModelEntry& e) { return e.Format().IsSet(); }, {}},
        {"default format", [](ModelEntry& e) { e.SetFormat(FormatSpec::Default()); },
            [](const ModelEntry& e) { return e.FormatText() == u"-"; },
            {QStringLiteral("Format"), QStringLiteral("FormatText")}},
        {"negative decimals", [](ModelEntry& e) { e.SetDecimals(-7); },
            [](const ModelEntry& e) { return e.Decimals() == -1 && !e.HasOverrides(); }, {}},
        {"decimals 0", [](ModelEntry& e) { e.SetDecimals(0); },
            [](const ModelEntry& e) { return e.Decimals() == 0 && e.HasOverrides(); },
            {QStringLiteral("Decimals"), QStringLiteral("HasOverrides")}},
        {"lower-case data type", [](ModelEntry& e) { e.SetDataType(QChar(u's')); },
            [](const ModelEntry& e) { return e.DataType() == u'S'; },
            {QStringLiteral("DataType"), QStringLiteral("HasOverrides")}},
        {"negative length", [](ModelEntry& e) { e.SetLength(-1); }, [](const ModelEntry& e) { return e.Length() == 0; },
            {}},
        {"join reference", [](ModelEntry& e) { e.SetJoinReference(-2); },
            [](const ModelEntry& e) { return e.JoinReference() == 0; }, {}},
        {"heading keeps case", [](ModelEntry& e) { e.SetHeading(QStringLiteral("  Cust no ")); },
            [](const ModelEntry& e) { return e.Heading() == u"Cust no"; }, {QStringLiteral("Heading")}},
        {"not included", [](ModelEntry& e) { e.SetIsIncluded(false); },
            [](const ModelEntry& e) { return !e.IsIncluded(); }, {QStringLiteral("IsIncluded")}},
    };
    const auto entry = NewEntry();
    // The log has to watch before the first step, or that step's notifications would be lost.
    PropertyLog log(entry.get());
    for (const Step& step : steps) {
        step.set(*entry);
        EXPECT_TRUE(step.stored(*entry)) << step.what;
        // Take() must also empty the log, or names from earlier steps would show up in this step's
        // list.
        EXPECT_EQ(log.Take(), step.notified) << step.what;
    }
}

// A blank stands for no data type. The length set afterwards shows that HasOverrides() does turn
// true for a real override, so the first answer isn't just a constant.
TEST(ModelEntry, ABlankDataTypeIsNoOverride)
{
    const auto entry = NewEntry();
    entry->SetDataType(QChar(u' '));
    EXPECT_FALSE(entry->HasOverrides());
    entry->SetLength(5);
    EXPECT_TRUE(entry->HasOverrides());
}

TEST(ModelEntry, QtSignalsFollowTheirProperties)
{
    const auto entry = NewEntry();
    int effectiveName = 0;
    int usage = 0;
    // The connected lambdas run directly inside the setter, so the counters are up to date as soon
    // as it returns.
    QObject::connect(entry.get(), &ModelEntry::effectiveNameChanged, [&] { ++effectiveName; });
    QObject::connect(entry.get(), &ModelEntry::usageChanged, [&] { ++usage; });
    entry->SetName(QStringLiteral("X"));
    // Neither is a set value with the code N, different from the unset usage shown as "-". The
    // first call is therefore a change and the second is not, which leaves the counter at 1.
    entry->SetUsage(FieldUsage::Neither);
    entry->SetUsage(FieldUsage::Neither);
    EXPECT_EQ(effectiveName, 1);
    EXPECT_EQ(usage, 1);
    // Reads by name through Qt's property system, which tests that the meta-object offers
    // usageCode and not just that the C++ getter works.
    EXPECT_EQ(entry->property("usageCode").toString(), QStringLiteral("N"));
    EXPECT_EQ(entry->UsageText().Key(), QString::fromLatin1(ModelEntry::UsageNeitherKey));
}
