/*
 * Converts text between Unicode and one EBCDIC code page through iconv, putting a substitute where
 * a character cannot be converted. The constructor turns the CCSID into an iconv name and checks
 * that iconv knows it; both directions then go through Convert with that name as target or source.
 * Each conversion opens its own descriptor, so no conversion state carries over between calls.
 */
#include "testing/host5250/ebcdic.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace host5250 {
namespace {

QByteArray Convert(const char* to, const char* from, const QByteArray& input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    // Sized for growth in either direction: a single undecodable byte, for one, becomes the three
    // bytes of U+FFFD.
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A character the code page lacks: the EBCDIC substitute (0x3F) or U+FFFD, then go on.
        ++in;
        --inLeft;
        const bool toEbcdic = QByteArray(to).startsWith("IBM");
        if (toEbcdic) {
            // Skip the rest of the UTF-8 sequence.
            while (inLeft > 0 && (quint8(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
            *out++ = char(0x3F);
            --outLeft;
        } else {
            const char replacement[] = "\xEF\xBF\xBD";
            for (char c : std::string(replacement)) {
                *out++ = c;
                --outLeft;
            }
        }
    }
    iconv_close(cd);
    // outLeft counts the unused tail, so what remains is exactly the bytes written.
    output.truncate(output.size() - qsizetype(outLeft));
    return output;
}

} // namespace

Ebcdic::Ebcdic(int ccsid)
    : m_ccsid(ccsid)
{
    // Pads to the three digits of iconv's names: 37 gives IBM037, 273 gives IBM273.
    m_name = ccsid < 100 ? QByteArray("IBM0") + QByteArray::number(ccsid).rightJustified(2, '0')
                         : QByteArray("IBM") + QByteArray::number(ccsid);
    iconv_t cd = iconv_open(m_name.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv does not know " + m_name.toStdString());
    iconv_close(cd);
}

QByteArray Ebcdic::Encode(const QString& text) const
{
    return Convert(m_name.constData(), "UTF-8", text.toUtf8());
}

QString Ebcdic::Decode(const QByteArray& bytes) const
{
    return QString::fromUtf8(Convert("UTF-8", m_name.constData(), bytes));
}

} // namespace host5250
