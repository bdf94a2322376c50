/*
 * Holds the parts of a member's name exactly as given, without trimming, upper-casing or checking
 * them.
 */
#include "loupe/analysis/qualified_object_name.h"

namespace loupe {

QualifiedObjectName::QualifiedObjectName(QString library, QString sourceFile, QString member, QString memberType)
    : m_library(std::move(library))
    , m_sourceFile(std::move(sourceFile))
    , m_member(std::move(member))
    , m_memberType(std::move(memberType))
{
}

QualifiedObjectName QualifiedObjectName::ForMember(QString member, QString memberType)
{
    return QualifiedObjectName(QString(), QString(), std::move(member), std::move(memberType));
}

QString QualifiedObjectName::Format() const
{
    if (m_library.isEmpty() && m_sourceFile.isEmpty())
        return m_member;
    // One filled part is enough for the long form: file QRPGLESRC and member PAY without a library
    // give "/QRPGLESRC(PAY)".
    return m_library + u'/' + m_sourceFile + u'(' + m_member + u')';
}

QString QualifiedObjectName::Describe() const
{
    // The five texts are placed in a single arg call, so a percent sign in a name is not taken for
    // a place marker.
    return QStringLiteral("QualifiedObjectName { Library = %1, SourceFile = %2, Member = %3, MemberType = %4, "
                          "Formatted = %5 }")
        .arg(m_library, m_sourceFile, m_member, m_memberType, Format());
}

} // namespace loupe
