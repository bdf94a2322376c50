#pragma once
// One reply of an FTP server (RFC 959, section 4.2): its code and its lines, and the rules
// that read reply lines and the passive-mode reply. FtpClient makes them; callers test them
// and put DescribeExchange into the technical details of their failures.

#include "keel/ftp/ftp_export.h"
#include <QMetaType>
#include <QString>

#include <optional>

namespace keel {

class KEEL_FTP_EXPORT FtpReply {
public:
    // Where a passive-mode reply says the data connection should go (dotted IPv4 and port).
    struct PassiveEndpoint {
        QString host;
        quint16 port = 0;
        bool operator==(const PassiveEndpoint&) const = default;
    };

    // Code 0 and empty text: nothing was read.
    FtpReply() = default;
    FtpReply(qint32 code, QString text);

    // The code of the first line that carried one; 0 when none did.
    qint32 Code() const noexcept { return m_code; }
    // Every line as received, joined by LF, without a trailing LF.
    const QString& Text() const noexcept { return m_text; }

    // Preliminary, completion and intermediate replies (100-399).
    bool IsPositive() const noexcept { return m_code >= 100 && m_code <= 399; }
    bool NeedsPassword() const noexcept { return m_code == 331; }
    // The first line, trimmed.
    QString FirstLine() const;
    // The last line that is not blank, trimmed.
    QString LastLine() const;

    // One exchange for logs and technical details: "> ", the command, LF, then the reply's text.
    QString DescribeExchange(const QString& command) const;

    // Three ASCII digits and a blank end a reply, whatever the code of its first line.
    static bool IsFinalLine(const QString& line);
    // The first three characters as an unsigned decimal number (012 gives 12), else 0.
    static qint32 ParseCode(const QString& line);
    // The six numbers between the first '(' and the first ')' after it, each 0-255; nothing
    // when the text does not hold exactly that.
    static std::optional<PassiveEndpoint> ParsePassiveEndpoint(const QString& text);

    bool operator==(const FtpReply& other) const = default;

    // For diagnostics only.
    QString ToString() const;

private:
    qint32 m_code = 0;
    QString m_text = QStringLiteral("");
};

} // namespace keel

Q_DECLARE_METATYPE(keel::FtpReply)
