// The processor against the records of sessions recorded with a real IBM i host.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_processor.h"
#include "recorded_flows.h"

#include <gtest/gtest.h>

using namespace keel;
using namespace keel::testing;

namespace {

// Takes a field's place from DataStart, its first data position, so the attribute byte in front of
// the field does not count towards the column. The list keeps the order of Fields(), so fields in
// a different order fail the comparison too.
QList<RecordedField> InputFields(const ScreenBuffer& screen)
{
    QList<RecordedField> fields;
    for (const ScreenFieldPtr& field : screen.Fields()) {
        const auto [row, column] = screen.Size().ToRowColumn(field->DataStart());
        fields.append({row, column, field->Length(), field->Attribute().NonDisplay()});
    }
    return fields;
}

QStringList Rows(const ScreenBuffer& screen)
{
    QStringList rows;
    // Screen rows count from 1 and the list from 0, so screen row 1 lands at index 0.
    for (int row = 1; row <= screen.Size().Rows(); ++row)
        rows.append(screen.RowText(row));
    return rows;
}

void ExpectScreen(const ScreenBuffer& screen, const QString& htmlName)
{
    const RecordedScreen expected = LoadRecordedScreen(htmlName);
    // Fatal, because the loop below reads 24 expected rows by index. A fatal check leaves just
    // this helper; the calling test carries on after it.
    ASSERT_EQ(expected.rows.size(), 24) << htmlName.toStdString();
    const QStringList rows = Rows(screen);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(rows[i], expected.rows[i]) << htmlName.toStdString() << " row " << i + 1;
    EXPECT_EQ(InputFields(screen), expected.inputFields) << htmlName.toStdString();
}

} // namespace

void PrintTo(const RecordedField& f, std::ostream* os)
{
    *os << "{row " << f.row << ", column " << f.column << ", length " << f.length << (f.hidden ? ", hidden}" : "}");
}

TEST(DataStreamRecorded, SignOnScreenShowsTheRecordedRowsAndFields)
{
    REQUIRE_RECORDED_FLOWS();
    const QList<QByteArray> records = HostRecords(QStringLiteral("login.yml"));
    ASSERT_FALSE(records.isEmpty());
    ScreenBuffer screen(ScreenSize::Standard(), CodePageCatalog::Get(37));
    DataStreamProcessor processor(screen);
    processor.ProcessRecord(records[0]);

    ExpectScreen(screen, QStringLiteral("login-welcome-screen.html"));
    // Fatal, because the next check reads the field at index 1.
    ASSERT_EQ(screen.Fields().size(), 5);
    EXPECT_TRUE(screen.Fields()[1]->Attribute().NonDisplay()) << "the password field";
    EXPECT_EQ(processor.PendingRead(), PendingReadKind::ReadMdtFields);
    EXPECT_TRUE(processor.ScreenWritten());
    EXPECT_FALSE(processor.CursorPlacedByHost()) << "the sign-on screen leaves the cursor to the terminal";
}

TEST(DataStreamRecorded, MenuScreenAfterSignOnShowsTheRecordedRows)
{
    REQUIRE_RECORDED_FLOWS();
    const QList<QByteArray> records = HostRecords(QStringLiteral("login.yml"));
    // The last step reads records[3], so fewer than four records must stop the test here.
    ASSERT_GE(records.size(), 4);
    ScreenBuffer screen(ScreenSize::Standard(), CodePageCatalog::Get(37));
    DataStreamProcessor processor(screen);
    // Sign-on screen, query, message light off, main menu.
    processor.ProcessRecord(records[0]);
    // The same processor and screen take all four records, so each one meets the state the earlier
    // ones left; the order matters.
    processor.ProcessRecord(records[1]);
    EXPECT_TRUE(processor.QueryRequested());
    processor.ProcessRecord(records[2]);
    EXPECT_FALSE(processor.MessageWaiting());
    processor.ProcessRecord(records[3]);

    ExpectScreen(screen, QStringLiteral("user-menu-screen.html"));
}

// Every record of every recorded session, processed in order on one screen as a session does.
TEST(DataStreamRecorded, EveryHostRecordProcessesWithoutError)
{
    REQUIRE_RECORDED_FLOWS();
    for (const QString& flow : RecordedFlowNames()) {
        const QList<QByteArray> records = HostRecords(flow);
        EXPECT_GE(records.size(), 2) << flow.toStdString();
        // A new screen and processor for each flow keep one session's state out of the next.
        ScreenBuffer screen(ScreenSize::Standard(), CodePageCatalog::Get(37));
        DataStreamProcessor processor(screen);
        for (qsizetype i = 0; i < records.size(); ++i) {
            // Not fatal: after a record that throws, the loop goes on, and the message gives the
            // flow and the index of each failing record.
            EXPECT_NO_THROW(processor.ProcessRecord(records[i])) << flow.toStdString() << " record " << i;
            // No reply is sent here, so a read the record left pending is dropped before the next
            // record arrives.
            processor.ClearPendingRead();
        }
    }
}
