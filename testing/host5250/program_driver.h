#pragma once
// A client double for host programs, without a connection: it paints each screen the program
// sends into the host's screen image, types into its input fields and answers with an
// attention key and the changed fields, as a 5250 display answers a read MDT fields command.
// A command the program asks for (typed on its command line) runs when it is WRKSPLF or
// STRSEU; any other is not found. Tests of the host's screens use it, and the screens it
// shows can be handed to the client's readers.

#include "testing/host5250/host_library.h"
#include "testing/host5250/host_program.h"
#include "testing/host5250/screen_image.h"

#include <QSet>

namespace host5250 {

// The record of a read MDT fields answer: header, cursor, AID, then set buffer address and
// the EBCDIC data of each field (addressed by its first data position).
QByteArray ReadMdtRecord(const ReadResponse& response, const Ebcdic& ebcdic);

class ProgramDriver {
public:
    // The library and user are those commands typed on the program's command line work with.
    explicit ProgramDriver(std::shared_ptr<HostProgram> program, std::shared_ptr<HostLibrary> library = nullptr,
        QString user = QString::fromLatin1(HostLibrary::SampleUser), int ccsid = 37);

    const ScreenImage& Screen() const { return m_screen; }
    QString Row(int row) const { return m_screen.Row(row); }
    bool Ended() const { return m_ended; }
    const QString& EndMessage() const { return m_endMessage; }
    // The records of the screens shown so far, the first screen first.
    const QList<QByteArray>& Records() const { return m_records; }

    // The input field whose data starts there, or null; all input fields; those on a row.
    const ScreenImage::Field* InputField(int row, int column) const;
    QList<ScreenImage::Field> InputFields() const;
    QList<ScreenImage::Field> InputFieldsOnRow(int row) const;
    // An input field's text, trailing blanks removed; empty when there is no field.
    QString FieldText(int row, int column) const;

    // Types the text into the input field whose data starts at the row and column, from its
    // start, and marks it changed; false (and nothing typed) when there is no such field or
    // the text is longer than the field.
    bool Type(int row, int column, const QString& text);
    // Clears the field (as erase to end of field does) and types the text.
    bool Replace(int row, int column, const QString& text);
    // Sends the key with the changed fields, the cursor where the host put it.
    void Press(quint8 aid);

private:
    void Follow(ProgramNext next);

    Ebcdic m_ebcdic;
    ScreenImage m_screen;
    ProgramStack m_stack;
    std::shared_ptr<HostLibrary> m_library;
    QString m_user;
    int m_ccsid;
    QSet<std::pair<int, int>> m_changed;
    QList<QByteArray> m_records;
    bool m_ended = false;
    QString m_endMessage;
};

} // namespace host5250
