// The messages of the panels' own checks, offscreen over a real root on a session at the host's
// main menu: a message leaves once the user changes what it is about, in each panel with such a
// check, and what the panel keeps (a result, the text of another check) stays.

#include "panel_table_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace overlaytest;

namespace {

class PanelMessageView : public paneltabletest::PanelTableView { };

TEST_F(PanelMessageView, ACheckMessageLeavesWhenWhatItIsAboutChanges)
{
    OpenSignedOn(1100, 900);
    const QTemporaryDir folder;
    struct Case {
        const char* entry;
        const char* before; // a field typed before the check, or null
        const char* beforeText;
        const char* press; // the button whose check speaks
        const char* shown; // where its message shows
        const char* field; // what the message is about
        const char* typed;
    };
    const Case cases[] = {
        {"menuSendFile", nullptr, nullptr, "fileTransferRun", "fileTransferStatus", "fileTransfer_library", "QGPL"},
        {"menuLibraryBackup", nullptr, nullptr, "backupCheck", "backupResult", "backupPassword", "TESTPSW"},
        {"menuFileAnalysis", "fileAnalysisFolder", "/no/such/folder", "fileAnalysisScan", "fileAnalysisMessage",
            "fileAnalysisFolder", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CloseAll();
        QQuickItem* view = OpenFrom(QString::fromLatin1(c.entry));
        if (view == nullptr)
            continue; // not offered in this build
        if (c.before != nullptr) {
            Item(c.before).setProperty("text", QString());
            TypeInto(Item(c.before), QString::fromLatin1(c.beforeText));
        }
        Press(Item(c.press));
        QQuickItem& shown = Item(c.shown);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return shown.isVisible(); })) << "the check said nothing";
        TypeInto(Item(c.field), QString::fromLatin1(c.typed));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !shown.isVisible(); }))
            << "still shown: " << shown.property("text").toString().toStdString()
            << shown.property("summary").toString().toStdString();
    }

    // A scan that reads its folder takes away what the last one said of a missing folder.
    QFile source(QDir(folder.path()).filePath(QStringLiteral("hello.rpgle")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("**FREE\ndsply 'hello';\n");
    source.close();
    CloseAll();
    ASSERT_NE(OpenFrom(QStringLiteral("menuFileAnalysis")), nullptr);
    Item("fileAnalysisFolder").setProperty("text", QString());
    TypeInto(Item("fileAnalysisFolder"), QStringLiteral("/no/such/folder"));
    Press(Item("fileAnalysisScan"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("fileAnalysisMessage").isVisible(); }));
    m_root->FileAnalysis()->SetFolder(folder.path());
    Press(Item("fileAnalysisScan"));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Item("fileAnalysisMessage").isVisible(); }));
    EXPECT_EQ(m_root->FileAnalysis()->Folder(), folder.path());

    // "Ready to read the files of *CURRENT" is about the user: it goes once another is typed.
    CloseAll();
    if (QQuickItem* view = OpenFrom(QStringLiteral("menuHostExport"))) {
        QQuickItem& status = Item("hostExportStatus");
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !TextOf(status).isEmpty(); }));
        TypeInto(Item("hostExportUser"), QStringLiteral("*ALL"));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return TextOf(status).isEmpty(); })) << TextOf(status).toStdString();
        Q_UNUSED(view)
    }
    CloseAll();
}

} // namespace
