#pragma once
// One control connection of the FTP host: reads command lines (CR LF, or a bare LF), answers
// them as the IBM i FTP server does, and opens a passive data connection per transfer. Its
// framing and its ISO-8859-1 code are its own, so a fault of the client cannot hide itself.
//
// Commands: USER, PASS, SYST, PWD, CWD, SITE NAMEFMT, TYPE, PASV, STOR, RETR, SIZE, DELE,
// RCMD, NOOP, QUIT; anything else (EPSV among them) is 502. Transfers:
// - TYPE A sends a member's records padded with blanks to the record length, each ended by
//   CR LF; STOR replaces the member's records, one per line.
// - TYPE I passes stream files and save files as bytes; a member goes as its padded records
//   without line ends, and STOR cuts the bytes into records.
// Where this host guesses at the real one:
// - STOR to a missing member of an existing file creates the member; STOR to
//   /QSYS.LIB/LIB.LIB/NAME.FILE of a library the host knows creates a save file;
// - a line longer than the record length is cut to it;
// - a save file transfers in TYPE I only (550 in TYPE A);
// - a stream file's bytes pass unchanged in both types;
// - the first working directory is /QSYS.LIB/QGPL.LIB, and a name that begins with a slash
//   is a path under either name format.

#include "testing/ftphost/ftp_host_names.h"
#include "testing/ftphost/ftp_host_state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace ftphost {

class FtpHostSession : public QObject {
    Q_OBJECT
public:
    // Takes the socket; `index` is this session's transcript in the state.
    FtpHostSession(QTcpSocket* socket, FtpHostState& state, int index, QObject* parent = nullptr);
    ~FtpHostSession() override;

    // Serves until QUIT, the client's close or Abort.
    QCoro::Task<void> Run();
    void Abort();

Q_SIGNALS:
    void changed();

private:
    void OnReadyRead();
    QCoro::Task<std::optional<QString>> NextLine();
    void Send(const QByteArray& bytes);
    void Reply(int code, const QString& text);
    void ReplyLines(int code, const QStringList& lines);
    // The completion reply of a transfer, late under the completion-held fault.
    QCoro::Task<void> Complete(int code, const QString& text);
    QCoro::Task<bool> Handle(const QString& verb, const QString& argument);

    void User(const QString& name);
    void Password(const QString& password);
    void ChangeDirectory(const QString& name);
    bool IsDirectory(const QString& directory) const;
    QString CurrentDirectoryText() const;
    void Site(const QString& argument);
    void Type(const QString& argument);
    void Passive();
    QCoro::Task<void> Retrieve(const QString& name);
    QCoro::Task<void> Store(const QString& name);
    void Size(const QString& name);
    void Delete(const QString& name);
    QCoro::Task<void> RemoteCommand(const QString& text);

    // The content a RETR of the object sends under the session's transfer type, or the
    // reply that refuses it.
    struct Content {
        QByteArray bytes;
        int refusalCode = 0;
        QString refusal;
        // Made as it is sent, in place of the bytes.
        std::optional<FtpHostState::GeneratedFile> generated;
        qint64 Size() const { return generated ? generated->size : bytes.size(); }
    };
    static Content Found(QByteArray bytes) { return {std::move(bytes), 0, {}, std::nullopt}; }
    static Content Refused(int code, QString text) { return {{}, code, std::move(text), std::nullopt}; }
    // Writes floodBytes of lines to the control connection while `sending` holds, never more
    // than a few chunks ahead of what the client takes.
    void FloodControl(std::shared_ptr<const bool> sending);
    // Holds a data connection open until the client closes it or moves on.
    QCoro::Task<void> UntilClientGivesUp(QTcpSocket& data);
    Content Read(const HostObjectPath& object);
    // Stores the bytes; empty when done, else the refusal text (550).
    QString Write(const HostObjectPath& object, const QByteArray& bytes);
    // Whether a STOR to the object could succeed, checked before the data flows.
    QString CheckWritable(const HostObjectPath& object);
    ibmi::HostLibrary& LibraryFor(const QString& library);

    QCoro::Task<QTcpSocket*> AcceptDataConnection();
    void ClosePassive();

    QTcpSocket* m_socket;
    FtpHostState& m_state;
    int m_index;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_closed = false;

    QString m_user;
    bool m_loggedOn = false;
    int m_nameFormat = 0;
    bool m_text = true;
    QString m_directory = QStringLiteral("/QSYS.LIB/QGPL.LIB");
    qint64 m_flooded = 0;
    bool m_directoryChosen = false;
    ibmi::HostLibrary m_qtemp;
    HostJob m_job;
    std::unique_ptr<QTcpServer> m_passive;
};

// ISO-8859-1 both ways, by this host's own rule: a character beyond it is sent as '?'.
QByteArray ToLatin1(const QString& text);
QString FromLatin1(const QByteArray& bytes);

} // namespace ftphost
