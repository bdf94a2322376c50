// The view locator: what it takes, the view it builds for the root view model, and the text a
// view model without a view gets, in the current language.

#include "vitrine/shell/view_locator.h"

#include "keel/settings/settings_store.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/terminal/key_bar_button.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/view_model_base.h"

#include "qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <memory>

using testsupport::WindowHarness;
using vitrine::ViewLocator;

namespace {

// Match looks at what the QVariant holds: a non-null QObject pointer to a ViewModelBase or a class
// derived from it. The string case spells out a view model's class name and is still refused, so
// the type decides and not the text.
TEST(ViewLocatorTest, MatchesViewModelsOnly)
{
    vitrine::ViewModelBase base;
    vitrine::AboutViewModel about;
    QObject plain;
    const struct {
        const char* what;
        QVariant data;
        bool matches;
    } cases[] = {
        {"a view model", QVariant::fromValue(static_cast<QObject*>(&about)), true},
        {"the base itself", QVariant::fromValue(static_cast<QObject*>(&base)), true},
        {"another object", QVariant::fromValue(&plain), false},
        {"a null object", QVariant::fromValue(static_cast<QObject*>(nullptr)), false},
        {"a record", QVariant::fromValue(vitrine::KeyBarButtons::Upper().value(0)), false},
        {"a string", QVariant(QStringLiteral("vitrine::AboutViewModel")), false},
        {"a number", QVariant(42), false},
        {"nothing", QVariant(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewLocator::Match(c.data), c.matches) << c.what;
}

TEST(ViewLocatorTest, TheViewNameReplacesEveryViewModelOrdinally)
{
    EXPECT_EQ(ViewLocator::ViewName("vitrine::MainViewModel"), QStringLiteral("vitrine::MainView"));
    EXPECT_EQ(ViewLocator::ViewName("ViewModels::AboutViewModel"), QStringLiteral("Views::AboutView"));
    // The match is case-sensitive: a lower-case m keeps this name whole, while the line above
    // loses both of its "Model" parts, in the namespace and in the class.
    EXPECT_EQ(ViewLocator::ViewName("vitrine::Viewmodel"), QStringLiteral("vitrine::Viewmodel"));
}

TEST(ViewLocatorTest, BuildsTheMainViewOverItsRootAndANamedTextForAViewModelWithoutAView)
{
    // Saved before the root view model is made, so that a root reading the stored settings finds
    // the startup update check off.
    keel::SettingsStore().Save(keel::AppSettings().WithCheckForUpdatesAtStartup(false));
    WindowHarness harness;
    const ViewLocator locator(harness.Engine());
    EXPECT_EQ(locator.Build(nullptr), nullptr);

    vitrine::MainViewModel root(nullptr, nullptr, std::chrono::milliseconds(0));
    // Build hands over an item without an owner, so the test holds it in a unique_ptr.
    std::unique_ptr<QQuickItem> view(locator.Build(&root));
    ASSERT_TRUE(view);
    // The QML engine adds a suffix of its own to the class name of a QML type, so the start of the
    // name is compared.
    EXPECT_TRUE(QString::fromLatin1(view->metaObject()->className()).startsWith(QStringLiteral("MainView")))
        << view->metaObject()->className();
    EXPECT_EQ(view->property("viewModel").value<vitrine::MainViewModel*>(), &root);
    EXPECT_EQ(root.parent(), nullptr) << "the caller decides who owns the view model";

    // No view: a text naming the view looked for, which follows a language switch.
    vitrine::AboutViewModel about;
    std::unique_ptr<QQuickItem> missing(locator.Build(&about));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->property("text").toString(), QStringLiteral("No view for vitrine::AboutView"));
    // The item already built must change its text; it is not built again.
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    EXPECT_EQ(missing->property("text").toString(), QStringLiteral("No hay vista para vitrine::AboutView"));
    // The service is one shared instance, so the language is put back for tests that run later in
    // this process.
    vitrine::LocalizationService::Instance()->SetLanguage(0);

    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    // The view points at root through its viewModel property, so it goes before root is disposed.
    view.reset();
    testsupport::Run(root.DisposeAsync());
}

} // namespace
