// The cards both analysis panels are built from, over the one view model type they take (a
// stand-in panel on the shared analysis base): they load without warnings, bind two-way, show
// the raise-limit button and the limit's colour by the sufficiency of the AI settings' output
// limit, raise it through the base, and give the status line's room to the busy box.

#include "qml_harness.h"

#include "loupe/ai/ai_settings_store.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/analysis_panel_view_model.h"
#include "vitrine/settings/memory_secret_store.h"

#include <QColor>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

using testsupport::QmlHarness;

namespace {

// A panel of a few hundred lines whose only differences from the base are these.
class StandInPanel : public vitrine::AnalysisPanelViewModel {
public:
    // The first string is the prefix and the eleven others are message keys. They are matched by
    // position, so swapping two would compile and show the wrong message. The null arguments leave
    // the panel without services, which is enough here since the test never starts a count or an
    // analysis.
    explicit StandInPanel(vitrine::AiSettingsViewModel* ai)
        : AnalysisPanelViewModel(
            {QStringLiteral("FileAnalysis"), QStringLiteral("FileAnalysis.Counting"),
                QStringLiteral("FileAnalysis.CountNotAvailable"), QStringLiteral("FileAnalysis.PreviewShown"),
                QStringLiteral("FileAnalysis.PreviewClosed"), QStringLiteral("FileAnalysis.InputsChanged"),
                QStringLiteral("FileAnalysis.MaxTokensApplied"), QStringLiteral("FileAnalysis.Waiting"),
                QStringLiteral("FileAnalysis.Receiving"), QStringLiteral("FileAnalysis.AnalysisCanceled"),
                QStringLiteral("FileAnalysis.NothingToSave"), QStringLiteral("FileAnalysis.Saved")},
            ai, nullptr, QString(), nullptr, nullptr)
    {
    }

    // Sets both flags directly, so the cards can be shown in a busy state without a request
    // running.
    void Busy(bool busy, bool analyzing)
    {
        SetIsBusy(busy);
        SetIsAnalyzing(analyzing);
    }

    // Builds a new request from the panel's current texts at each call. The source has to be big
    // enough for the estimate to fall between the two limits the test sets: it fits into 64000 and
    // does not fit into 100.
    loupe::SourceAnalysisRequest BuildRequest() const override
    {
        QStringList lines;
        // 300 equal lines; only their amount matters to the estimate.
        for (int i = 0; i < 300; ++i)
            lines.append(QStringLiteral("     C                   EVAL      X = X + 1"));
        return loupe::SourceAnalysisRequest(
            loupe::QualifiedObjectName(
                QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("CALC"), QStringLiteral("RPGLE")),
            loupe::QualifiedObjectName(), InstructionText(), ExtraText1(), lines);
    }
    // Input is always present and the blocked messages are empty, so nothing on this side holds an
    // action back.
    bool HasInput() const override { return true; }
    platform::LocalizedMessage AnalyzeBlockedMessage() const override { return {}; }
    void Reset() override { }
    QString BuildReportText() const override { return {}; }

protected:
    platform::LocalizedMessage CountBlockedMessage() const override { return {}; }
    platform::LocalizedMessage PreviewBlockedMessage() const override { return {}; }
    platform::LocalizedMessage AnalysisActivity(const loupe::AiSettings&) const override { return {}; }
    void OnAnswer(const loupe::AnalysisAnswer&, const loupe::AiSettings&) override { }
    // Passes the classified message through unchanged, adding no wording of its own.
    platform::LocalizedMessage FailureMessage(const platform::LocalizedMessage& classified) const override
    {
        return classified;
    }
    QString ResultBaseName() const override { return QStringLiteral("CALC"); }
    // Without a document request or a diagram tree this panel has nothing to export or draw.
    std::optional<loupe::DocumentExportRequest> DocumentRequest(const loupe::AnalysisAnswer&) override
    {
        return std::nullopt;
    }
    std::optional<loupe::ProgramCallNode> DiagramTree() override { return std::nullopt; }
};

// The panel is a required property, so it must be handed over when the component is created, as
// the Load call does; creation fails otherwise. Both cards bind to that one object, so a change
// made through one is seen by the other. The password box stands apart and takes no view model.
const char* const Cards = R"(
import QtQuick
import Bridge

Column {
    id: cards

    required property AnalysisPanelViewModel panel

    width: 700
    AnalysisOutputCard { width: parent.width; analysis: cards.panel }
    AnalysisRequestCard { width: parent.width; analysis: cards.panel }
    PasswordBox { objectName: "password"; text: "secret" }
}
)";

TEST(AnalysisCards, BindToTheSharedViewModelAndFollowTheSufficiencyOfTheLimit)
{
    QTemporaryDir folder;
    // Declared before the panel that is given its address, and the harness comes after both.
    // Destruction runs in reverse, so the QML bindings go first and the form last.
    vitrine::AiSettingsViewModel form(
        std::make_shared<loupe::AiSettingsStore>(folder.filePath(QStringLiteral("ai.json"))),
        std::make_shared<vitrine::MemorySecretStore>());
    form.SetSelectedProviderIndex(1); // the API: its output limit counts
    // Well above what the 300 lines need, so the test starts with a sufficient limit.
    form.SetMaxTokensText(QStringLiteral("64000"));
    StandInPanel panel(&form);
    panel.SetInstructionText(QStringLiteral("Find faults"));

    QmlHarness harness;
    QQuickItem* root = harness.Load(QString::fromUtf8(Cards), {{QStringLiteral("panel"), QVariant::fromValue(&panel)}});
    // If the QML does not load, the collected warnings are printed as the reason.
    ASSERT_NE(root, nullptr) << harness.TakeWarnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QmlHarness::Exposed(harness.Window()));
    auto find = [&](const char* name) { return QmlHarness::Find(harness.Window(), QString::fromLatin1(name)); };

    EXPECT_EQ(find("analysisInstruction")->property("text").toString(), QStringLiteral("Find faults"));
    // Typing goes back into the view model.
    QQuickItem* extra = find("analysisExtra2");
    extra->forceActiveFocus();
    // Inserting text from code does not emit textEdited, which Qt keeps for edits by the user. The
    // next call therefore raises the signal by hand, as a key press would, and the "x" put at
    // position 0 arrives in the view model.
    QMetaObject::invokeMethod(extra, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("x")));
    QMetaObject::invokeMethod(extra, "textEdited");
    EXPECT_EQ(panel.ExtraText2(), QStringLiteral("x"));
    EXPECT_EQ(find("analysisEstimateSize")->property("text").toString(), panel.EstimateSizeText());

    QQuickItem* raise = find("analysisRaiseLimit");
    QQuickItem* limit = find("analysisEstimateLimit");
    // A precondition: the colour read next counts as the "enough" colour only while the limit
    // suffices.
    ASSERT_TRUE(panel.IsWithinTokenLimit());
    // The colour is kept for comparison instead of being named, so the test holds whatever the
    // theme's colours are.
    const QColor enough = limit->property("color").value<QColor>();
    EXPECT_FALSE(raise->isVisible());
    // Changing the form alone has to reach the cards: the panel recomputes its sufficiency, the
    // button appears and the colour changes.
    form.SetMaxTokensText(QStringLiteral("100"));
    ASSERT_FALSE(panel.IsWithinTokenLimit());
    EXPECT_TRUE(raise->isVisible());
    EXPECT_NE(limit->property("color").value<QColor>(), enough);
    // Read before the click, so that the expected number does not come from the state the click
    // leaves behind.
    const qint32 recommended = panel.PreparedRequest().RecommendedMaxTokens();
    QmlHarness::Click(*raise);
    EXPECT_EQ(form.MaxTokensText(), QString::number(recommended)) << "raised through the base";
    // The raised limit suffices again, so the button that raised it goes away.
    EXPECT_FALSE(raise->isVisible());

    // While busy the status line gives way to the busy box; the cancel only while analysing.
    EXPECT_FALSE(find("analysisPromptPreview")->isVisible());
    // Busy without analysing: there is a busy box but no cancel. The second call sets both flags,
    // which brings the cancel.
    panel.Busy(true, false);
    EXPECT_FALSE(find("analysisRequestStatus")->isVisible());
    EXPECT_TRUE(find("analysisRequestBusy")->isVisible());
    EXPECT_FALSE(find("busyBoxCancel")->isVisible());
    panel.Busy(true, true);
    EXPECT_TRUE(find("busyBoxCancel")->isVisible());
    EXPECT_FALSE(find("analysisCountTokens")->isEnabled());

    // The filled circle is given by its code point, which keeps the source free of non-ASCII
    // characters.
    EXPECT_EQ(find("password")->property("passwordCharacter").toString(), QString(QChar(0x25CF)));
    // Comes last so that it covers warnings from loading and from every binding change above.
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

} // namespace
