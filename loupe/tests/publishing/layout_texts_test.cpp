// The texts sent to the host for a layout read, the result builders of the FTP reader, and the
// request's text form.

#include "loupe/publishing/ftp_layout_reader.h"
#include "loupe/publishing/layout_query_text.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// The password and library come back as literals in the text-form test at the end. Change them in
// both places, or the check that the password is hidden passes without testing anything.
LayoutReadRequest Request()
{
    return LayoutReadRequest(QStringLiteral("host"), QStringLiteral("TESTUSR"), QStringLiteral("Secret42"),
        QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS"), 21);
}

} // namespace

TEST(LayoutQueryText, CommandsAreTheRemoteCommandTexts)
{
    EXPECT_EQ(LayoutQueryText::RemoteCommand(QStringLiteral("DSPFD X")), QStringLiteral("RCMD DSPFD X"));
    // The statement travels inside a quoted command parameter, so each apostrophe in it is
    // doubled: 'A' becomes ''A''. An undoubled one would end the parameter early.
    EXPECT_EQ(LayoutQueryText::RunSqlCommand(QStringLiteral("SELECT 'A' FROM X")),
        QStringLiteral("RUNSQL SQL('SELECT ''A'' FROM X') COMMIT(*NONE)"));
    // A null statement must throw here, before any command text is built from it.
    EXPECT_THROW(LayoutQueryText::RunSqlCommand(QString()), platform::ArgumentNullError);
}

TEST(LayoutQueryText, ApostrophesAreDoubledInTheLiteralsAndAgainForTheCommand)
{
    // The file name F' gives 'F''': the opening quote, F, the doubled apostrophe, then the closing
    // quote.
    const QString query = LayoutQueryText::FieldQuery(QStringLiteral("O'LIB"), QStringLiteral("F'"));
    EXPECT_TRUE(query.endsWith(QStringLiteral("WHERE SYSTEM_TABLE_SCHEMA = 'O''LIB' AND SYSTEM_TABLE_NAME = 'F'''")))
        << query.toStdString();
    // Two levels of quoting add up. O'LIB is first 'O''LIB' in the SQL, and wrapping that SQL in
    // the command doubles all four apostrophes again, giving ''O''''LIB''.
    const QString command = LayoutQueryText::RunSqlCommand(
        LayoutQueryText::FieldTableStatement(QStringLiteral("O'LIB"), QStringLiteral("F'")));
    EXPECT_TRUE(command.contains(QStringLiteral("SYSTEM_TABLE_SCHEMA = ''O''''LIB''"))) << command.toStdString();
    const QString keys = LayoutQueryText::KeyQuery(QStringLiteral("O'LIB"), QStringLiteral("F"));
    EXPECT_TRUE(keys.contains(QStringLiteral("TABLE_SCHEMA = 'O''LIB' AND TABLE_NAME = 'F'"))) << keys.toStdString();
}

TEST(LayoutQueryText, TheStatementsFillWorkTablesOfTheJobsOwnLibrary)
{
    // QTEMP is private to each job, so two layout reads running at once cannot overwrite each
    // other's work tables.
    for (const char* table : {LayoutQueryText::FieldTableName, LayoutQueryText::KeyTableName,
             LayoutQueryText::DescriptionTableName, LayoutQueryText::DescriptionFileName}) {
        const QString name = QString::fromLatin1(table);
        EXPECT_TRUE(name.startsWith(QStringLiteral("QTEMP/"))) << table;
        // The 6 is the length of "QTEMP/". What remains is the object name, which the system
        // limits to 10 characters.
        EXPECT_LE(name.size() - 6, 10) << table;
    }
    const QString lib = QStringLiteral("SHOPLIB");
    const QString file = QStringLiteral("CUSTOMERS");
    // The expected text is built from FieldQuery itself, so this pins only the wrapping; the
    // query's own content is checked separately.
    EXPECT_EQ(LayoutQueryText::FieldTableStatement(lib, file),
        QStringLiteral("CREATE TABLE QTEMP/LYFIELD AS (") + LayoutQueryText::FieldQuery(lib, file)
            + QStringLiteral(") WITH DATA"));
    EXPECT_EQ(LayoutQueryText::KeyTableStatement(lib, file),
        QStringLiteral("CREATE TABLE QTEMP/LYKEY AS (") + LayoutQueryText::KeyQuery(lib, file)
            + QStringLiteral(") WITH DATA"));
    // The record format text takes two steps: this command writes the description to LYDSPFD, and
    // the statement checked below then selects from that file into LYTEXT. The names have to agree
    // across both.
    EXPECT_EQ(LayoutQueryText::DescriptionCommand(lib, file),
        QStringLiteral("DSPFD FILE(SHOPLIB/CUSTOMERS) TYPE(*RCDFMT) OUTPUT(*OUTFILE) OUTFILE(QTEMP/LYDSPFD)"));
    EXPECT_TRUE(LayoutQueryText::DescriptionSelect().endsWith(QStringLiteral("FROM QTEMP/LYDSPFD")));
    EXPECT_EQ(LayoutQueryText::DescriptionTableStatement(),
        QStringLiteral("CREATE TABLE QTEMP/LYTEXT AS (") + LayoutQueryText::DescriptionSelect()
            + QStringLiteral(") WITH DATA"));
    // The index type condition must stay last and be joined with AND, so that it narrows the
    // library and file match.
    EXPECT_TRUE(
        LayoutQueryText::KeyQuery(lib, file).endsWith(QStringLiteral(" AND INDEX_TYPE IN ('PHYSICAL', 'CONSTRAINT')")));
    // The line is cast to the sum of its widths, so a download has fixed columns.
    EXPECT_TRUE(LayoutQueryText::FieldQuery(lib, file).contains(QStringLiteral(" AS CHAR(181)) AS LAYOUT_LINE FROM ")));
    EXPECT_TRUE(LayoutQueryText::KeyQuery(lib, file).contains(QStringLiteral(" AS CHAR(276)) AS LAYOUT_LINE FROM ")));
}

TEST(FtpLayoutReaderResults, EachRefusalHasItsKind)
{
    const LayoutReadRequest request = Request();
    // Reply code 530 is what makes a refusal a login failure; the 550 further down goes through
    // the same method and becomes a server failure.
    const keel::FtpReply refusedLogin(530, QStringLiteral("530 Log on attempt by user TESTUSR rejected."));
    const LayoutReadResult login = FtpLayoutReader::FailureFromReply(request, refusedLogin);
    EXPECT_EQ(login.ErrorKind(), keel::TransferErrorKind::Login);
    EXPECT_EQ(
        login.Message(), platform::LocalizedMessage::Create(QStringLiteral("Layout.LoginRefused"), {request.User()}));
    // The message names just the user, so the host's own wording has to survive in the detail.
    EXPECT_EQ(login.Detail(), refusedLogin.Text());

    // The two lines differ on purpose: the checks below can then tell which line of a reply each
    // builder quotes.
    const keel::FtpReply other(550, QStringLiteral("550-First line\n550 Last line"));
    const LayoutReadResult reply = FtpLayoutReader::FailureFromReply(request, other);
    EXPECT_EQ(reply.ErrorKind(), keel::TransferErrorKind::Server);
    // FailureFromReply quotes the code and the first line of the reply.
    EXPECT_EQ(reply.Message(),
        platform::LocalizedMessage::Create(
            QStringLiteral("Layout.ReplyRefused"), {550, QStringLiteral("550-First line")}));

    // The same reply seen as the answer to a command: now the last line is quoted, together with
    // the library and file, and the detail keeps both lines.
    const LayoutReadResult command = FtpLayoutReader::FailureFromCommand(request, other);
    EXPECT_EQ(command.ErrorKind(), keel::TransferErrorKind::Server);
    EXPECT_EQ(command.Message(),
        platform::LocalizedMessage::Create(QStringLiteral("Layout.QueryRefused"),
            {request.Library(), request.File(), QStringLiteral("550 Last line")}));
    EXPECT_EQ(command.Detail(), other.Text());

    // Even a cancellation handed to this builder becomes a connection failure. Its text goes to
    // the detail, while the message names just the host.
    const LayoutReadResult error = FtpLayoutReader::FailureFromException(
        request, std::make_exception_ptr(platform::OperationCanceled(QStringLiteral("The operation was canceled."))));
    EXPECT_EQ(error.ErrorKind(), keel::TransferErrorKind::Connection);
    EXPECT_EQ(
        error.Message(), platform::LocalizedMessage::Create(QStringLiteral("Layout.RunFailed"), {request.Host()}));
    EXPECT_EQ(error.Detail(), QStringLiteral("The operation was canceled."));
    // Whatever the kind, a failed result carries no partial layout, so a caller cannot mistake
    // leftovers for fields.
    for (const LayoutReadResult& failed : {login, reply, command, error}) {
        EXPECT_FALSE(failed.Succeeded());
        EXPECT_TRUE(failed.Fields().isEmpty());
        EXPECT_TRUE(failed.KeyNote().isEmpty());
        EXPECT_TRUE(failed.Description().isEmpty());
    }
}

TEST(LayoutReadRequest, ItsTextFormHidesThePassword)
{
    const QString text = Request().ToString();
    EXPECT_FALSE(text.contains(QStringLiteral("Secret42"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("********")));
    EXPECT_TRUE(text.contains(QStringLiteral("SHOPLIB")));
    // Two separately built requests are equal, so the comparison is by value.
    EXPECT_EQ(Request(), Request());
    // The password takes part in the comparison although the text form masks it; two requests can
    // differ while their texts look the same.
    EXPECT_NE(Request(), Request().WithPassword(QStringLiteral("other")));
}
