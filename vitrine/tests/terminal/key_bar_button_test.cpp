// The three key bars as the main view shows them.

#include "vitrine/terminal/key_bar_button.h"

#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"

#include <gtest/gtest.h>

using keel::TerminalKey;
using vitrine::KeyBarButton;
using vitrine::KeyBarButtonKind;
using vitrine::KeyBarButtons;

namespace {

bool InTable(const QString& key)
{
    return vitrine::LocalizationService::Table().contains(key);
}

TEST(KeyBarButtons, EveryButtonOfTheThreeBarsHasItsKeyAndItsTexts)
{
    EXPECT_EQ(KeyBarButtons::Upper().size(), 16);
    EXPECT_EQ(KeyBarButtons::FunctionKeys().size(), 24);
    EXPECT_EQ(KeyBarButtons::Lower().size(), 26);

    for (const QList<KeyBarButton>* bar :
        {&KeyBarButtons::Upper(), &KeyBarButtons::FunctionKeys(), &KeyBarButtons::Lower()}) {
        for (const KeyBarButton& button : *bar) {
            SCOPED_TRACE(button.LabelKey().toStdString());
            if (button.Kind() == KeyBarButtonKind::AttentionKey)
                EXPECT_NO_THROW(keel::AidKeyMap::GetAid(button.Key())) << "a key the host knows";
            else
                EXPECT_EQ(button.KeyValue(), 0);
            // A label is a key of the table or a plain name that shows as itself; a tool tip
            // is always a key of the table.
            EXPECT_TRUE(InTable(button.LabelKey()) || !button.LabelKey().startsWith(QStringLiteral("KeyBar")));
            EXPECT_FALSE(button.Label().isEmpty());
            if (button.HasTooltip())
                EXPECT_TRUE(InTable(button.TooltipKey()));
            else
                EXPECT_TRUE(button.Tooltip().isNull());
        }
    }

    // The same role has the same texts in the upper and the lower bar.
    int shared = 0;
    for (const KeyBarButton& upper : KeyBarButtons::Upper()) {
        for (const KeyBarButton& lower : KeyBarButtons::Lower()) {
            if (upper.Kind() == lower.Kind() && upper.Key() == lower.Key()) {
                EXPECT_EQ(upper, lower) << upper.LabelKey().toStdString();
                ++shared;
            }
        }
    }
    EXPECT_EQ(shared, 10);

    // The function-key bar: F1 to F24, named as themselves in every language.
    const KeyBarButton f13 = KeyBarButtons::FunctionKeys()[12];
    EXPECT_EQ(f13.Key(), TerminalKey::F13);
    EXPECT_EQ(f13, KeyBarButton::FromFunctionKey(13));
    EXPECT_FALSE(InTable(f13.LabelKey()));
    EXPECT_EQ(f13.ToString(), QStringLiteral("F13"));
    EXPECT_FALSE(f13.HasTooltip());
    EXPECT_THROW(KeyBarButton::FromFunctionKey(0), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(KeyBarButton::FromFunctionKey(25), platform::ArgumentOutOfRangeError);

    // Translated labels follow the language at every read.
    const KeyBarButton enter = KeyBarButtons::Upper()[0];
    ASSERT_EQ(enter.Key(), TerminalKey::Enter);
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    EXPECT_EQ(enter.ToString(), vitrine::LocalizationService::Lookup(enter.LabelKey(), 1));
    vitrine::LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(enter.ToString(), vitrine::LocalizationService::Lookup(enter.LabelKey(), 0));
}

} // namespace
