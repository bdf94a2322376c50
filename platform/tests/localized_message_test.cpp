/*
 * Treats a localized message as a value made of a key and a list of typed arguments. Create builds
 * it, and equality looks at the key, the argument types and their values, including messages
 * nested as arguments. The hash is coarser than equality, and callers get arguments only as a
 * copy.
 */
#include "platform/localized_message.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using platform::LocalizedMessage;

TEST(LocalizedMessage, EmptyKeyEqualsTheSharedEmptyMessage)
{
    const auto message = LocalizedMessage::Create(QStringLiteral(""));
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message, LocalizedMessage::Empty());
    EXPECT_EQ(LocalizedMessage(), LocalizedMessage::Empty());
    EXPECT_EQ(message.ArgumentCount(), 0);
}

TEST(LocalizedMessage, NullKeyIsRefused)
{
    // A null key is an error, whereas an empty one yields the empty message.
    EXPECT_THROW(LocalizedMessage::Create(QString()), platform::ArgumentNullError);
}

TEST(LocalizedMessage, EqualityFollowsKeyAndArgumentTypesAndValues)
{
    const auto key = QStringLiteral("Refused");
    const auto a = LocalizedMessage::Create(key, {qint32(10), QStringLiteral("A")});
    const auto b = LocalizedMessage::Create(key, {qint32(10), QStringLiteral("A")});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    const auto ten = LocalizedMessage::Create(key, {qint32(10)});
    const auto eleven = LocalizedMessage::Create(key, {qint32(11)});
    EXPECT_NE(ten, eleven);
    // Unequal messages sharing a hash is intended here: the argument's value stays out of it, and
    // equality settles the collision.
    EXPECT_EQ(qHash(ten), qHash(eleven));

    // The same number in another integer type makes a different message.
    EXPECT_NE(ten, LocalizedMessage::Create(key, {qint64(10)}));
    EXPECT_NE(LocalizedMessage::Create(QStringLiteral("refused")), LocalizedMessage::Create(key));
    EXPECT_EQ(LocalizedMessage::Create(key, {QVariant()}), LocalizedMessage::Create(key, {QVariant()}));
    EXPECT_NE(LocalizedMessage::Create(key, {QVariant()}), LocalizedMessage::Create(key, {QStringLiteral("")}));
}

TEST(LocalizedMessage, NestedMessagesCompareByValue)
{
    // Each call builds both levels anew, so equality cannot come from comparing one shared object
    // with itself.
    auto make = [] {
        const auto inner = LocalizedMessage::Create(QStringLiteral("Inner"), {qint32(3)});
        return LocalizedMessage::Create(QStringLiteral("Outer"), {QVariant::fromValue(inner)});
    };
    EXPECT_EQ(make(), make());
    const auto other = LocalizedMessage::Create(
        QStringLiteral("Outer"), {QVariant::fromValue(LocalizedMessage::Create(QStringLiteral("Inner"), {qint32(4)}))});
    EXPECT_NE(make(), other);
}

TEST(LocalizedMessage, ArgumentsAreACopy)
{
    const auto message = LocalizedMessage::Create(QStringLiteral("K"), {QStringLiteral("x")});
    auto copy = message.Arguments();
    copy[0] = QStringLiteral("changed");
    EXPECT_EQ(message.Arguments().at(0).toString(), QStringLiteral("x"));
}
