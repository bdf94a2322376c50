#include "keel/terminal/query_reply_builder.h"

#include "keel/terminal/gds_header.h"

#include <array>
#include <cstdint>

namespace keel {
namespace {

// The query reply (IBM 5250 Functions Reference, "Query command": the reply data). The device
// named is the default terminal type's, IBM-5251-11; the host takes the screen size from the
// Telnet terminal type, and the capability bytes allow both sizes.
// clang-format off
constexpr std::array<uint8_t, QueryReplyBuilder::TemplateLength> Template = {
    0x00, 0x00,                   // cursor row and column: not used
    0x88,                         // AID: inbound structured field
    0x00, 0x3A,                   // length of the structured field, its two length bytes included
    0xD9, 0x70,                   // class and type: query
    0x80,                         // flag: reply
    0x06, 0x00,                   // controller hardware class: a 5250 display emulator
    0x01, 0x01, 0x00,             // controller code level: version 1, release 1.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reserved
    0x01,                         // device type: display station
    0xF5, 0xF2, 0xF5, 0xF1,       // device type "5251" in EBCDIC
    0xF0, 0xF1, 0xF1,             // model "011" in EBCDIC
    0x02,                         // keyboard: standard
    0x00,                         // extended keyboard: none
    0x00,                         // reserved
    0x00, 0x00, 0x00, 0x00,       // display serial number
    0x01, 0x00,                   // input fields: at most 256
    0x00,                         // control unit customization: none
    0x00, 0x00,                   // reserved
    0x01, 0x43, 0x00, 0x00, 0x00, // controller and display capabilities: 24x80 and 27x132
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reserved
};
// clang-format on

static_assert(Template[4] == Template.size() - 3, "the length covers the reply from its length bytes on");

} // namespace

QByteArray QueryReplyBuilder::Build()
{
    return GdsHeader::BuildRecord(
        QByteArrayView(reinterpret_cast<const char*>(Template.data()), Template.size()), uint8_t(0));
}

} // namespace keel
