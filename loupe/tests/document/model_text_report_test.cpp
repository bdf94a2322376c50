// The golden document's join model in words: every line of the report (its key and arguments,
// as the user interface receives them), the report as one text, and the line of counts.

#include "document_fixtures.h"
#include "loupe/model/model_text_report.h"

#include <gtest/gtest.h>

using loupe::ModelTextReport;

namespace {

// A line as its key and arguments, nested messages the same way: the golden stays the same
// whatever the translation tables say.
QString Render(const platform::LocalizedMessage& message)
{
    QStringList arguments;
    for (const QVariant& argument : message.Arguments()) {
        if (argument.canConvert<platform::LocalizedMessage>()
            && argument.metaType() == QMetaType::fromType<platform::LocalizedMessage>())
            arguments.append(Render(argument.value<platform::LocalizedMessage>()));
        else
            arguments.append(argument.toString());
    }
    return message.Key() + u'(' + arguments.join(QStringLiteral(" | ")) + u')';
}

} // namespace

TEST(ModelTextReport, TheJoinModelsReportMatchesItsGolden)
{
    const loupe::WorkspaceModel model = fixtures::GoldenModel();
    const auto render = [](const platform::LocalizedMessage& message) { return Render(message); };
    QStringList lines;
    for (const platform::LocalizedMessage& line : ModelTextReport::BuildFullReport(model))
        lines.append(line.IsEmpty() ? QString() : render(line));
    const QString text = ModelTextReport::BuildReportText(model, render);
    EXPECT_EQ(text, lines.join(u'\n')) << "the text is the lines, an empty message an empty line";
    const QString golden
        = text + QStringLiteral("\n\n") + Render(ModelTextReport::BuildSummaryText(model)) + QStringLiteral("\n");
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden_v3.report"), golden.toUtf8()));
}
