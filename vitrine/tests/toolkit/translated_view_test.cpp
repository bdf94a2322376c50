// A real QML view bound to the Tr singleton: texts follow a language switch in place.

#include "vitrine/shell/application.h"
#include "vitrine/toolkit/localization_service.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

using platform::LocalizedMessage;
using vitrine::LocalizationService;

namespace {

// Each Text reaches the service by a different route: a plain key, an unknown key, a key with
// arguments, a nested message and a shared binding object. The property failure starts out
// undefined and is filled in from the test.
const char* const ViewSource = R"(
import QtQuick
import QtQuick.Window
import Bridge

Window {
    width: 320; height: 200; visible: true
    property var failure
    Column {
        Text { objectName: "plain"; text: Tr.t("TerminalNotConnected") }
        Text { objectName: "missing"; text: Tr.t("NoSuchKeyAnywhere") }
        Text { objectName: "formatted"; text: Tr.format("TerminalConnected", [1.5]) }
        Text { objectName: "nested"; text: Tr.message(failure) }
        Text { objectName: "shared"; text: Tr.binding("TerminalDisconnected").value }
    }
}
)";

// A missing item gives a text that names it, so the comparison fails with a readable message
// instead of dereferencing null.
QString TextOf(QObject* root, const char* name)
{
    QObject* item = root->findChild<QObject*>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<no item %1>").arg(QString::fromLatin1(name));
}

QString Lookup(const char* key, int language)
{
    return LocalizationService::Lookup(QString::fromLatin1(key), language);
}

TEST(TranslatedViewTest, BoundTextsFollowTheLanguageWithoutReloading)
{
    // A German locale together with English and then Spanish texts shows that the number format
    // does not follow the language: "1,5" has to stay the same in both.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QQmlApplicationEngine engine;
    // Has to come before loadData, because the source imports Bridge and reads Tr from it.
    vitrine::RegisterQmlModule(engine);
    engine.loadData(ViewSource);
    // When the source cannot be loaded the engine has no root object, and first() below would have
    // nothing to return.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject* root = engine.rootObjects().first();
    auto* window = qobject_cast<QQuickWindow*>(root);
    ASSERT_NE(window, nullptr);

    const LocalizedMessage inner = LocalizedMessage::Create(QStringLiteral("ConnectionRefusedTitle"));
    // Set after loading, so the bound text has to be evaluated again before it shows the message.
    root->setProperty("failure",
        QVariant::fromValue(
            LocalizedMessage::Create(QStringLiteral("TerminalConnectFailed"), {QVariant::fromValue(inner)})));

    EXPECT_EQ(TextOf(root, "plain"), Lookup("TerminalNotConnected", 0));
    EXPECT_EQ(TextOf(root, "missing"), QStringLiteral("NoSuchKeyAnywhere"));
    EXPECT_EQ(TextOf(root, "formatted"), QStringLiteral("Connected in 1,5"));
    EXPECT_EQ(TextOf(root, "nested"), QStringLiteral("Connection failed: Connection refused"));
    EXPECT_EQ(TextOf(root, "shared"), Lookup("TerminalDisconnected", 0));

    // The address is kept to tell an updated item from a newly created one after the switch.
    QObject* plainBefore = root->findChild<QObject*>(QStringLiteral("plain"));
    ASSERT_TRUE(LocalizationService::Instance()->SetLanguage(1));

    EXPECT_EQ(root->findChild<QObject*>(QStringLiteral("plain")), plainBefore) << "the view was not rebuilt";
    EXPECT_EQ(TextOf(root, "plain"), Lookup("TerminalNotConnected", 1));
    // Makes sure the two languages differ for this key; otherwise the check above would also pass
    // without any change.
    EXPECT_NE(Lookup("TerminalNotConnected", 1), Lookup("TerminalNotConnected", 0));
    EXPECT_EQ(TextOf(root, "missing"), QStringLiteral("NoSuchKeyAnywhere"));
    EXPECT_EQ(TextOf(root, "formatted"), QStringLiteral("Conectado en 1,5"));
    EXPECT_EQ(TextOf(root, "nested"), QStringLiteral("La conexión falló: Conexión rechazada"));
    EXPECT_EQ(TextOf(root, "shared"), Lookup("TerminalDisconnected", 1));

    // Checks the way back, and also leaves the shared service in language 0 for whatever runs
    // after it.
    LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(TextOf(root, "plain"), Lookup("TerminalNotConnected", 0));
    QLocale::setDefault(QLocale::c());
}

} // namespace
