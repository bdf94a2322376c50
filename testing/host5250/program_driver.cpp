/*
 * Plays the client's part against a host program in memory. Follow is the hub: the constructor and
 * Press both hand it what the program stack wants next, and it works through commands until a
 * screen is shown or the program ends. Type and Replace change the screen image and note the
 * field's position in m_changed; Press builds its answer from those positions, and the next screen
 * clears them. Once the program has ended, Press throws.
 */
#include "testing/host5250/program_driver.h"

#include "testing/host5250/program_commands.h"

#include <stdexcept>

namespace host5250 {
namespace {

// A field without a format word is output. Format word 0x4000 has the first byte 0x40 and counts
// as input; 0x6000 has 0x60, with the bypass bit, and does not.
bool IsInput(const ScreenImage::Field& field)
{
    // A format word without the bypass bit (0x20 of its first byte).
    return field.formatWord && ((*field.formatWord >> 8) & 0x20) == 0;
}

} // namespace

QByteArray ReadMdtRecord(const ReadResponse& response, const Ebcdic& ebcdic)
{
    // Byte 6 holds 4, from which ParseReadResponse works out that the cursor starts at 6 + 4 = 10,
    // right after these ten bytes. The length in the first two is still zero.
    QByteArray record = QByteArray::fromHex("000012A0000004000000");
    record.append(char(response.row)).append(char(response.column)).append(char(response.aid));
    for (const ReadResponse::Field& field : response.fields) {
        record.append(char(0x11)).append(char(field.row)).append(char(field.column));
        record.append(ebcdic.Encode(field.text));
    }
    // The length is big-endian and counts itself: with no fields the record has 13 bytes, 00 0D.
    record[0] = char((record.size() >> 8) & 0xFF);
    record[1] = char(record.size() & 0xFF);
    return record;
}

ProgramDriver::ProgramDriver(
    std::shared_ptr<HostProgram> program, std::shared_ptr<HostLibrary> library, QString user, int ccsid)
    : m_ebcdic(ccsid)
    , m_screen(ccsid)
    , m_library(std::move(library))
    , m_user(std::move(user))
    , m_ccsid(ccsid)
{
    // Follow uses the screen, the library and the user, so it runs after all members are set. The
    // driver may already have ended when the constructor returns.
    Follow(m_stack.Start(std::move(program)));
}

void ProgramDriver::Follow(ProgramNext next)
{
    for (;;) {
        switch (next.kind) {
        case ProgramNext::Kind::Ended:
            m_ended = true;
            m_endMessage = next.message;
            return;
        case ProgramNext::Kind::Screen:
            m_records.append(next.screen);
            m_screen.Apply(next.screen);
            m_changed.clear();
            // Tested after Apply, because the screen's own record opens the read. Without one, no
            // later Press could be answered.
            if (m_screen.PendingRead() == 0)
                throw std::runtime_error("the screen opens no read: the keyboard would stay locked");
            return;
        case ProgramNext::Kind::Command: {
            const CommandStart start = StartProgramCommand(m_library, next.command, m_user, m_ccsid);
            // A command that cannot start does not end the loop: the program that asked for it
            // gets the failure as a result, and its reaction becomes the new next.
            next = start.program ? m_stack.Call(start.program, next.command)
                                 : m_stack.CommandDone(next.command, CommandResult::Failed(start.message));
            break;
        }
        }
    }
}

const ScreenImage::Field* ProgramDriver::InputField(int row, int column) const
{
    const ScreenImage::Field* field = m_screen.FieldAt(row, column);
    return field && IsInput(*field) ? field : nullptr;
}

QList<ScreenImage::Field> ProgramDriver::InputFields() const
{
    QList<ScreenImage::Field> inputs;
    for (const ScreenImage::Field& field : m_screen.Fields()) {
        if (IsInput(field))
            inputs.append(field);
    }
    return inputs;
}

QList<ScreenImage::Field> ProgramDriver::InputFieldsOnRow(int row) const
{
    QList<ScreenImage::Field> inputs = InputFields();
    inputs.removeIf([row](const ScreenImage::Field& field) { return field.row != row; });
    return inputs;
}

QString ProgramDriver::FieldText(int row, int column) const
{
    const ScreenImage::Field* field = InputField(row, column);
    QString text = field ? m_screen.FieldText(*field) : QString();
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

bool ProgramDriver::Type(int row, int column, const QString& text)
{
    const ScreenImage::Field* field = InputField(row, column);
    if (!field || text.size() > field->length)
        return false;
    m_screen.Type(*field, text);
    // Press looks fields up by this pair, so it has to be the field's first data position.
    m_changed.insert({row, column});
    return true;
}

bool ProgramDriver::Replace(int row, int column, const QString& text)
{
    const ScreenImage::Field* field = InputField(row, column);
    if (!field || text.size() > field->length)
        return false;
    // Nulls over the whole length keep the tail of a longer old text from staying behind a shorter
    // new one.
    m_screen.Type(*field, QString(field->length, QChar(u'\0')));
    return Type(row, column, text);
}

void ProgramDriver::Press(quint8 aid)
{
    if (m_ended)
        throw std::runtime_error("the program has ended");
    ReadResponse response;
    const auto cursor = m_screen.Cursor().value_or(std::pair{1, 1});
    response.row = cursor.first;
    response.column = cursor.second;
    response.aid = aid;
    // Walking the input fields, not m_changed, keeps the order of the screen's field list; a QSet
    // has no order.
    for (const ScreenImage::Field& field : InputFields()) {
        if (m_changed.contains({field.row, field.column}))
            response.fields.append({field.row, field.column, {}, FieldText(field.row, field.column)});
    }
    // Through the wire form, so that the host decodes what a client would send.
    const std::optional<ReadResponse> parsed = ParseReadResponse(ReadMdtRecord(response, m_ebcdic), m_ebcdic);
    // The record has at least 13 bytes (header, cursor, AID), which is all the parser demands, so
    // parsed holds a value.
    Follow(m_stack.Answer(*parsed));
}

} // namespace host5250
