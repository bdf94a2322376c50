// The processor against the screens of the loopback host, which builds its records with its
// own code and EBCDIC table: what the host means to show is what the screen holds.

#include "keel/terminal/data_stream_processor.h"
#include "screen_fixture.h"
#include "testing/host5250/ibmi_screens.h"

#include <gtest/gtest.h>

using namespace keel;
using keel::testing::ScreenFixture;
namespace layout = host5250::layout;

// Both screens go through one processor and one screen buffer, so the second half also shows that
// the menu fully replaces the sign-on fields.
TEST(DataStreamHostScreens, SignOnWithAMessageThenTheMenuWithACommand)
{
    const host5250::HostOptions options;
    ScreenFixture f;
    DataStreamProcessor processor(f.screen);

    const QString wrongPassword = QStringLiteral("Password not correct for user profile.");
    processor.ProcessRecord(host5250::SignOnScreen(
        options, QStringLiteral("DSP01"), {QStringLiteral("JOE"), {}, {}, {}}, wrongPassword, layout::PasswordRow));
    const QList<ScreenFieldPtr> signOn = f.screen.Fields();
    ASSERT_EQ(signOn.size(), 5);
    // The five fields sit on consecutive rows from UserRow, all starting in the same column, and
    // only the one on the password row may be hidden.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.screen.Size().ToRowColumn(signOn[i]->DataStart()),
            std::make_pair(layout::UserRow + i, layout::SignOnFieldColumn));
        EXPECT_EQ(signOn[i]->Length(), layout::SignOnFieldLength);
        EXPECT_EQ(signOn[i]->Attribute().NonDisplay(), layout::UserRow + i == layout::PasswordRow);
    }
    EXPECT_EQ(f.screen.FieldText(*signOn[0]), QStringLiteral("JOE"));
    EXPECT_TRUE(f.screen.RowText(4).contains(QStringLiteral("DSP01")));
    EXPECT_EQ(f.screen.RowText(layout::MessageRow).trimmed(), wrongPassword);
    // The password row was passed along with the message, and the cursor has to land there and not
    // in the first field.
    EXPECT_EQ(f.screen.Cursor(), f.screen.Size().ToOffset(layout::PasswordRow, layout::SignOnFieldColumn));
    EXPECT_TRUE(processor.CursorPlacedByHost());
    EXPECT_EQ(processor.PendingRead(), PendingReadKind::ReadMdtFields);

    // A pending read stays until it is cleared. Without this call the last check of the test could
    // pass on the read left by the sign-on screen.
    processor.ClearPendingRead();
    processor.ProcessRecord(host5250::MainMenuScreen(options, QStringLiteral("WRKSPLF"), {}));
    const QList<ScreenFieldPtr> menu = f.screen.Fields();
    // A count of one proves that the five earlier fields are gone, not merely that the command
    // field was added.
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(
        f.screen.Size().ToRowColumn(menu[0]->DataStart()), std::make_pair(layout::CommandRow, layout::CommandColumn));
    EXPECT_EQ(menu[0]->Length(), layout::CommandLength);
    EXPECT_EQ(f.screen.FieldText(*menu[0]), QStringLiteral("WRKSPLF"));
    EXPECT_TRUE(f.screen.RowText(1).contains(QStringLiteral("IBM i Main Menu")));
    EXPECT_NE(processor.PendingRead(), PendingReadKind::None);
}
