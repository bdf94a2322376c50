/*
 * Decides by spelling alone whether a text can name a host, without looking it up. A colon or an
 * opening bracket sends the text to the IPv6 check; everything else is split at its dots and
 * checked label by label. Validate wraps the answer in a message for the form.
 */
#include "keel/terminal/host_name_rules.h"

#include "platform/text.h"

namespace keel {
namespace {

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Only the characters of an IPv6 text and at least two colons: the resolver judges the rest.
bool IsIpv6Text(QStringView text)
{
    // Brackets come as a pair or not at all. Once both are found the text has at least two
    // characters, so the slice below stays in range.
    if (text.startsWith(u'[') != text.endsWith(u']'))
        return false;
    if (text.startsWith(u'['))
        text = text.sliced(1, text.size() - 2);
    // The zone is cut off before the digit check because it may hold other letters: "fe80::1%eth0"
    // leaves "fe80::1".
    const qsizetype zone = text.indexOf(u'%');
    if (zone >= 0) {
        const QStringView name = text.sliced(zone + 1);
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
                return false;
        }
        text = text.first(zone);
    }
    // One colon, as in "10:23", is not enough for an address.
    if (text.count(u':') < 2)
        return false;
    for (const QChar c : text) {
        if (!IsHexDigit(c) && c != u':' && c != u'.')
            return false;
    }
    return true;
}

bool IsLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > HostNameRules::MaximumLabelLength)
        return false;
    // front() and back() need a non-empty label, which the test above ensures.
    if (label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        // Letters beyond ASCII: an internationalized name, which the resolver converts.
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            return false;
    }
    return true;
}

} // namespace

bool HostNameRules::IsValid(const QString& host)
{
    QStringView name = QStringView(host).trimmed();
    if (name.isEmpty())
        return false;
    if (name.contains(u':') || name.startsWith(u'['))
        return IsIpv6Text(name);
    // One trailing dot names the root, as in "host.example.com.".
    if (name.endsWith(u'.'))
        name.chop(1);
    // Tested after the dot is dropped, so "." alone is refused and the dot does not count towards
    // the length.
    if (name.isEmpty() || name.size() > MaximumLength)
        return false;
    // The split keeps empty parts, so "a..b" fails on its middle label. An IPv4 address passes as
    // four labels of digits.
    for (const QStringView label : name.split(u'.')) {
        if (!IsLabel(label))
            return false;
    }
    return true;
}

platform::LocalizedMessage HostNameRules::Validate(const QString& host)
{
    if (platform::IsNullOrWhiteSpace(host) || IsValid(host))
        return platform::LocalizedMessage::Empty();
    return platform::LocalizedMessage::Create(QString::fromLatin1(InvalidKey), {QVariant(host.trimmed())});
}

} // namespace keel
