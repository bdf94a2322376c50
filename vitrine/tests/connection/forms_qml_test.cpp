// The forms as a view sees them: typed QML properties, the profile list and code pages as
// combo-box models, commands called from QML, and bindings that follow the view models.

#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/shell/application.h"
#include "vitrine/update/update_check_view_model.h"

#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small view held as text, loaded by the test without a file on disk. The engine creates the
// root item before the test assigns form and update, so each binding has a fallback for a null
// view model and evaluates in that gap without a warning. The combo boxes read the profile list
// and the code pages, while the two functions let C++ write a property and run a command through
// QML.
const char* const ViewSource = R"(
import QtQuick
import QtQuick.Controls
import Bridge

Item {
    property ProfileFormViewModel form
    property UpdateCheckViewModel update
    property string message: form ? form.validationMessage : ""
    property bool canConnect: form ? form.canConnect : false
    property string updateVersion: update ? update.currentVersionText : ""
    ComboBox {
        objectName: "profiles"
        model: form ? form.profiles : null
        textRole: "name"
        currentIndex: form ? form.selectedProfileIndex : -1
        onActivated: (index) => form.selectedProfileIndex = index
    }
    ComboBox {
        objectName: "codePages"
        model: form ? form.codePages : []
        textRole: "name"
        valueRole: "ccsid"
        currentIndex: form ? indexOfValue(form.selectedCcsid) : -1
    }
    function typeHost(text) { form.host = text }
    function newProfile() { return form.newProfileCommand.execute() }
}
)";

TEST(FormsQmlTest, AViewBindsThePropertiesListsAndCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = std::make_shared<keel::ProfileStore>(QDir(dir.path()).filePath(QStringLiteral("profiles.json")));
    // The profiles differ in code page, 297 and 500, so the second combo box shows which one is
    // loaded.
    store->SaveAll({keel::ConnectionProfile()
                        .WithName(QStringLiteral("alpha"))
                        .WithHost(QStringLiteral("a.example"))
                        .WithCcsid(297),
        keel::ConnectionProfile()
            .WithName(QStringLiteral("beta"))
            .WithHost(QStringLiteral("b.example"))
            .WithCcsid(500)});
    // Both view models are declared before the engine: locals are destroyed in reverse order, so
    // the bindings go before the objects they read.
    vitrine::ProfileFormViewModel form(store);
    vitrine::UpdateCheckViewModel update(
        std::make_shared<vitrine::SettingsService>(
            std::make_shared<keel::SettingsStore>(QDir(dir.path()).filePath(QStringLiteral("app-settings.json")))),
        nullptr, keel::VersionNumber({2, 5}));

    QQmlApplicationEngine engine;
    // Has to precede loadData, which resolves the Bridge import and the two property types.
    vitrine::RegisterQmlModule(engine);
    QStringList warnings;
    // Connected before loading, so that a failed load can be reported with its QML errors.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& e : list)
            warnings.append(e.toString());
    });
    engine.loadData(ViewSource);
    ASSERT_EQ(engine.rootObjects().size(), 1) << warnings.join(u'\n').toStdString();
    QObject* root = engine.rootObjects().first();
    root->setProperty("form", QVariant::fromValue(&form));
    root->setProperty("update", QVariant::fromValue(&update));

    QObject* profiles = root->findChild<QObject*>(QStringLiteral("profiles"));
    QObject* codePages = root->findChild<QObject*>(QStringLiteral("codePages"));
    ASSERT_TRUE(profiles && codePages);
    EXPECT_EQ(profiles->property("count").toInt(), 2);
    EXPECT_EQ(profiles->property("currentText").toString(), QStringLiteral("alpha"));
    EXPECT_EQ(codePages->property("currentValue").toInt(), 297);
    EXPECT_TRUE(root->property("canConnect").toBool());
    // The version was given as two parts, 2 and 5, and is shown with three.
    EXPECT_EQ(root->property("updateVersion").toString(), QStringLiteral("2.5.0"));

    form.SetSelectedProfileIndex(1);
    EXPECT_EQ(profiles->property("currentText").toString(), QStringLiteral("beta"));
    EXPECT_EQ(codePages->property("currentValue").toInt(), 500);

    // An untyped QML function takes and returns QVariant, hence the wrapped argument here and the
    // QVariant result below.
    QMetaObject::invokeMethod(root, "typeHost", Q_ARG(QVariant, QStringLiteral("  ")));
    EXPECT_EQ(form.Host(), QStringLiteral("  "));
    // Two spaces stay in the property as typed but do not count as a host.
    EXPECT_FALSE(root->property("canConnect").toBool());
    EXPECT_EQ(root->property("message").toString(), form.ValidationMessage());

    QVariant ran;
    QMetaObject::invokeMethod(root, "newProfile", Q_RETURN_ARG(QVariant, ran));
    EXPECT_TRUE(ran.toBool());
    EXPECT_FALSE(form.HasSelectedProfile());
    EXPECT_EQ(profiles->property("currentIndex").toInt(), -1);
    // The code page returns to the form's starting value, 284, instead of staying at beta's 500.
    EXPECT_EQ(codePages->property("currentValue").toInt(), 284);
    // Checked last, so warnings from loading and from each later binding update are included.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
