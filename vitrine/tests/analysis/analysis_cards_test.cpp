// The cards both analysis panels are built from, over a stand-in view model with the property
// names they document: they load without warnings, bind two-way, and show the raise-limit
// button and the limit's colour by the sufficiency flag.

#include "qml_harness.h"

#include <QColor>
#include <QVariant>

#include <gtest/gtest.h>

using testsupport::QmlHarness;

namespace {

const char* const Cards = R"(
import QtQuick
import Bridge

Column {
    width: 700
    property alias vm: vm

    QtObject {
        id: vm
        property string instructionText: "Find faults"
        property string extraText1: ""
        property string extraText2: ""
        property string extraText3: ""
        property bool hasEstimate: true
        property bool isWithinTokenLimit: true
        property bool canPreview: true
        property bool isBusy: false
        property bool isAnalyzing: false
        property bool isPromptPreviewVisible: false
        property string estimateSizeText: "size"
        property string estimateDetailsText: "details"
        property string estimateCostText: "cost"
        property string estimateLimitText: "limit"
        property string previewWarningText: ""
        property string status: "ready"
        property string elapsedText: ""
        property string promptPreviewText: "prompt"
        property int raised: 0
        property QtObject applyRecommendedMaxTokensCommand: QtObject { function execute() { vm.raised++; } }
    }
    AnalysisOutputCard { width: parent.width; analysis: vm }
    AnalysisRequestCard { width: parent.width; analysis: vm }
    PasswordBox { objectName: "password"; text: "secret" }
}
)";

TEST(AnalysisCards, BindToTheNamedRolesAndFollowTheSufficiencyFlag)
{
    QmlHarness harness;
    QQuickItem* root = harness.Load(QString::fromUtf8(Cards));
    ASSERT_NE(root, nullptr) << harness.TakeWarnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QmlHarness::Exposed(harness.Window()));
    auto* vm = qvariant_cast<QObject*>(root->property("vm"));
    ASSERT_NE(vm, nullptr);
    auto find = [&](const char* name) { return QmlHarness::Find(harness.Window(), QString::fromLatin1(name)); };

    EXPECT_EQ(find("analysisInstruction")->property("text").toString(), QStringLiteral("Find faults"));
    // Typing goes back into the view model.
    QQuickItem* extra = find("analysisExtra2");
    extra->forceActiveFocus();
    QMetaObject::invokeMethod(extra, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("x")));
    QMetaObject::invokeMethod(extra, "textEdited");
    EXPECT_EQ(vm->property("extraText2").toString(), QStringLiteral("x"));

    QQuickItem* raise = find("analysisRaiseLimit");
    QQuickItem* limit = find("analysisEstimateLimit");
    const QColor enough = limit->property("color").value<QColor>();
    EXPECT_FALSE(raise->isVisible());
    vm->setProperty("isWithinTokenLimit", false);
    EXPECT_TRUE(raise->isVisible());
    EXPECT_NE(limit->property("color").value<QColor>(), enough);
    QmlHarness::Click(*raise);
    EXPECT_EQ(vm->property("raised").toInt(), 1);

    // While busy the status line gives way to the busy box; the cancel only while analysing.
    EXPECT_FALSE(find("analysisPromptPreview")->isVisible());
    vm->setProperty("isBusy", true);
    EXPECT_FALSE(find("analysisRequestStatus")->isVisible());
    EXPECT_TRUE(find("analysisRequestBusy")->isVisible());
    EXPECT_FALSE(find("busyBoxCancel")->isVisible());
    vm->setProperty("isAnalyzing", true);
    EXPECT_TRUE(find("busyBoxCancel")->isVisible());
    EXPECT_FALSE(find("analysisCountTokens")->isEnabled());

    EXPECT_EQ(find("password")->property("passwordCharacter").toString(), QString(QChar(0x25CF)));
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

} // namespace
