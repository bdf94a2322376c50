#include "keel/terminal/save_screen_writer.h"

#include "keel/terminal/data_stream_codes.h"
#include "keel/terminal/gds_header.h"

#include <mutex>
#include <vector>

namespace keel {
namespace {

void AppendCommand(QByteArray& out, DataStreamCommand command)
{
    out.append(char(DataStreamEscape)).append(char(command));
}

void AppendOrder(QByteArray& out, DataStreamOrder order)
{
    out.append(char(order));
}

void AppendAddress(QByteArray& out, const ScreenSize& size, int offset)
{
    const auto [row, column] = size.ToRowColumn(offset);
    out.append(char(row)).append(char(column));
}

// The data byte just written, as part of the ranges to mask.
void NoteHidden(QList<HiddenRange>& hidden, const QByteArray& out)
{
    const int at = int(out.size()) - 1;
    if (!hidden.isEmpty() && hidden.last().offset + hidden.last().length == at)
        ++hidden.last().length;
    else
        hidden.append({at, 1});
}

} // namespace

QByteArray SaveScreenWriter::Build(const ScreenBuffer& screen)
{
    return Build(screen, nullptr);
}

OutboundRecord SaveScreenWriter::BuildRecord(const ScreenBuffer& screen)
{
    OutboundRecord record;
    record.bytes = GdsHeader::BuildRecord(Build(screen, &record.hidden), uint8_t(GdsOpcode::SaveScreen));
    for (HiddenRange& range : record.hidden)
        range.offset += GdsHeader::Size;
    return record;
}

QByteArray SaveScreenWriter::Build(const ScreenBuffer& screen, QList<HiddenRange>* hidden)
{
    std::lock_guard guard(screen.Lock());
    const ScreenSize size = screen.Size();
    const int n = size.CellCount();
    QByteArray out;
    out.reserve(n + 64);

    if (size == ScreenSize::Wide()) {
        AppendCommand(out, DataStreamCommand::ClearUnitAlternate);
        out.append('\0');
    } else {
        AppendCommand(out, DataStreamCommand::ClearUnit);
    }
    AppendCommand(out, DataStreamCommand::WriteToDisplay);
    out.append(2, '\0');
    AppendOrder(out, DataStreamOrder::SetBufferAddress);
    AppendAddress(out, size, 0);

    // The buffer keeps one field per attribute position.
    std::vector<const ScreenField*> fieldAt(size_t(n), nullptr);
    for (const ScreenFieldPtr& field : screen.AllFields())
        fieldAt[size_t(field->AttributePosition())] = field.get();
    // The positions whose content the screen's text reads hide.
    const std::vector<uint8_t> hiddenAt = hidden ? screen.HiddenPositions() : std::vector<uint8_t>();
    for (int i = 0; i < n; ++i) {
        const qsizetype before = out.size();
        const uint8_t b = screen.GetByte(i);
        const ScreenField* field = fieldAt[size_t(i)];
        if (field)
            WriteField(out, screen, *field);
        else
            WriteData(out, b);
        // A field's entry ends with a data byte only where the host wrote over its attribute.
        const bool endsWithData = !field || b != field->Attribute().Value();
        if (hidden && hiddenAt[size_t(i)] && endsWithData && out.size() > before)
            NoteHidden(*hidden, out);
    }

    AppendOrder(out, DataStreamOrder::InsertCursor);
    AppendAddress(out, size, screen.Cursor());
    return out;
}

// The start-of-field order: format word (with its current MDT bit) if the field has one, the
// attribute and the length; no field control words. When the host has since written another
// byte over the attribute position, that byte follows at the position again, so the image
// stays byte for byte.
void SaveScreenWriter::WriteField(QByteArray& out, const ScreenBuffer& screen, const ScreenField& field)
{
    AppendOrder(out, DataStreamOrder::StartOfField);
    if (const auto& format = field.Format())
        out.append(char(format->First())).append(char(format->Second()));
    out.append(char(field.Attribute().Value()));
    out.append(char(field.Length() >> 8)).append(char(field.Length() & 0xFF));
    const uint8_t onScreen = screen.GetByte(field.AttributePosition());
    if (onScreen != field.Attribute().Value()) {
        AppendOrder(out, DataStreamOrder::SetBufferAddress);
        AppendAddress(out, screen.Size(), field.AttributePosition());
        WriteData(out, onScreen);
    }
}

void SaveScreenWriter::WriteData(QByteArray& out, uint8_t b)
{
    if (IsOrderByte(b)) {
        AppendOrder(out, DataStreamOrder::TransparentData);
        out.append('\0').append(char(1));
    }
    out.append(char(b));
}

bool SaveScreenWriter::IsOrderByte(uint8_t b)
{
    return (b >= 0x01 && b <= 0x04) || (b >= 0x10 && b <= 0x15) || b == 0x1D;
}

} // namespace keel
