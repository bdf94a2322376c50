#pragma once
// Text for XML character data and attribute values. Every writer of an XML file escapes its
// texts here, so that no character XML 1.0 forbids (C0 controls other than tab, line feed and
// carriage return; U+FFFE and U+FFFF; a surrogate half without its partner) ever reaches a
// file: such a character becomes a blank or is dropped, never kept. What a writer does with
// the characters XML allows (carriage returns, the C1 controls, characters beyond the BMP,
// apostrophes) is its own choice, given as XmlTextRules.
//
//   const XmlTextRules rules{XmlForbidden::Drop, XmlAllowed::Keep, XmlAllowed::Drop, XmlAllowed::Keep, true};
//   QString cell = EscapeXmlText(text, rules);
//   AppendXmlTextUtf8(sheetBytes, text, rules);   // the same text, straight into UTF-8

#include "platform/platform_export.h"

#include <QString>
#include <QStringView>

#include <string>

namespace platform {

// The XML declaration every part of an Office Open XML package starts with (55 characters).
inline constexpr char XmlDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// What becomes of a character XML 1.0 forbids.
enum class XmlForbidden { Blank, Drop };
// What becomes of a character XML allows but a writer may not want.
enum class XmlAllowed { Keep, Blank, Drop };

struct XmlTextRules {
    XmlForbidden forbidden = XmlForbidden::Blank;
    XmlAllowed carriageReturn = XmlAllowed::Keep;
    // U+007F to U+009F.
    XmlAllowed deleteAndC1 = XmlAllowed::Keep;
    // A character beyond the BMP, as a high and a low surrogate: Blank makes a blank of each.
    XmlAllowed surrogatePair = XmlAllowed::Keep;
    // The apostrophe as &apos; (else as it stands); &, <, > and " are always entities.
    bool escapeApostrophe = true;
};

// True for a UTF-16 unit that XML 1.0 forbids wherever it stands (surrogates aside, which
// depend on their neighbours).
PLATFORM_EXPORT bool IsForbiddenInXml(char16_t unit) noexcept;

// The text escaped by the rules; an empty or null text gives an empty text.
PLATFORM_EXPORT QString EscapeXmlText(QStringView text, const XmlTextRules& rules);
// The same escaped text appended to the bytes in UTF-8, for writers that write bytes.
PLATFORM_EXPORT void AppendXmlTextUtf8(std::string& out, QStringView text, const XmlTextRules& rules);

} // namespace platform
