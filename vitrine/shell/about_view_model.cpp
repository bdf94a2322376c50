/*
 * Gathers version, system and terminal facts into label and value lines, and offers them to the
 * About window and to the clipboard. The lines are built once at construction and again on a
 * language change, because their labels are stored already translated; the heading and the button
 * caption are worked out at each read. A copy sets a flag and starts a timer whose tick clears the
 * flag. The version texts come from overloads that take plain strings, so their fallback order
 * does not depend on the running program.
 */
#include "vitrine/shell/about_view_model.h"

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/connection_options.h"
#include "platform/async.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/program_version.h"
#include "vitrine/update/update_check_view_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QSysInfo>

namespace vitrine {
namespace {

QString CodePagesText()
{
    // Follows the catalogue, so a code page added there appears here without an edit.
    QStringList ccsids;
    for (const keel::CodePageInfo& page : keel::CodePageCatalog::All())
        ccsids << QString::number(page.Ccsid());
    return QStringLiteral("CCSID ") + ccsids.join(QStringLiteral(", "));
}

QString TerminalTypesText()
{
    // Unlike the code pages, these are named one by one: a further terminal type has to be added
    // here by hand.
    return QStringList{QString::fromLatin1(keel::DefaultTerminalType),
        QString::fromLatin1(keel::WideTerminalTypeMonochrome), QString::fromLatin1(keel::WideTerminalTypeColor)}
        .join(QStringLiteral(", "));
}

} // namespace

void AboutViewModel::SetProductAddress(const QString& address)
{
    // The comparison is between the resulting links, so setting an address that gives equal links
    // emits nothing.
    ProductLinks links(address);
    if (links == m_links)
        return;
    m_links = std::move(links);
    Q_EMIT linksChanged();
}

AboutViewModel::AboutViewModel(QObject* parent)
    : ViewModelBase(parent)
    , m_items(BuildInfoItems())
{
    m_copyFeedbackTimer.setInterval(CopyFeedbackInterval);
    // Precise, so that a second copy visibly starts the period again (a coarse timer may keep
    // its rounded deadline).
    m_copyFeedbackTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_copyFeedbackTimer, &QTimer::timeout, this, &AboutViewModel::OnCopyTimerTick);
    // Passing this as the context ends the connection when the view model is destroyed, so the
    // lambda cannot run on a dead object. The items are rebuilt before textsChanged because its
    // listeners read them again at once.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        m_items = BuildInfoItems();
        Q_EMIT textsChanged();
        Q_EMIT copyButtonCaptionChanged();
    });
}

QString AboutViewModel::HeadingText() const
{
    return FormatText(
        QString::fromLatin1(HeadingKey), ShortVersionText(), qint32(QLibraryInfo::version().majorVersion()));
}

QVariantList AboutViewModel::ItemValues() const
{
    // QML reads the items as variants, so this hands out a copied snapshot; a later rebuild
    // reaches the window through textsChanged.
    QVariantList values;
    for (const AboutInfoItem& item : m_items)
        values.append(QVariant::fromValue(item));
    return values;
}

QString AboutViewModel::ShortVersionText()
{
    return ShortVersionText(ProgramInformationalVersion(), ProgramNumericVersion());
}

QString AboutViewModel::ShortVersionText(const QString& informational, const QString& numeric)
{
    // "1.4.2+abc" gives "1.4.2"; a text without '+' is returned whole.
    if (!informational.isEmpty())
        return informational.section(QLatin1Char('+'), 0, 0);
    if (!numeric.isEmpty())
        return numeric;
    return QString::fromLatin1(UpdateCheckViewModel::FallbackVersionText);
}

QString AboutViewModel::FullVersionText()
{
    return FullVersionText(ProgramInformationalVersion(), ProgramNumericVersion());
}

QString AboutViewModel::FullVersionText(const QString& informational, const QString& numeric)
{
    // With no informational text this yields the bare numeric version, without brackets, or the
    // fallback text.
    if (informational.isEmpty())
        return ShortVersionText(informational, numeric);
    const QStringList parts = informational.split(QLatin1Char('+'));
    QString text = parts.first();
    if (!numeric.isEmpty())
        text += QStringLiteral(" (") + numeric + QLatin1Char(')');
    if (parts.size() > 1)
        text += QStringLiteral(" · ") + parts[1];
    return text;
}

QString AboutViewModel::ToolkitVersionText()
{
    return ToolkitVersionText(QString::fromLatin1(qVersion()), QLibraryInfo::version().toString());
}

QString AboutViewModel::ToolkitVersionText(const QString& informational, const QString& numeric)
{
    if (!informational.isEmpty())
        return informational.section(QLatin1Char('+'), 0, 0);
    if (!numeric.isEmpty())
        return numeric;
    return QString::fromLatin1(UnknownToolkitVersion);
}

QList<AboutInfoItem> AboutViewModel::BuildInfoItems()
{
    return {
        {Text(QString::fromLatin1(VersionLabelKey)), FullVersionText()},
        {QString::fromLatin1(ProtocolLabel), QString::fromLatin1(ProtocolValue)},
        {Text(QString::fromLatin1(ToolkitLabelKey)), QString::fromLatin1(ToolkitPrefix) + ToolkitVersionText()},
        {Text(QString::fromLatin1(SystemLabelKey)),
            QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::currentCpuArchitecture()
                + QLatin1Char(')')},
        {Text(QString::fromLatin1(CodePagesLabelKey)), CodePagesText()},
        {Text(QString::fromLatin1(TerminalTypesLabelKey)), TerminalTypesText()},
    };
}

QString AboutViewModel::CopyText() const
{
    // Built from the stored items, so the copied lines match those the window shows.
    QStringList lines{Text(QString::fromLatin1(ProductNameKey))};
    for (const AboutInfoItem& item : m_items)
        lines << item.ToString();
    return lines.join(QLatin1Char('\n'));
}

bool AboutViewModel::Copy()
{
    // A QCoreApplication (or none) has no clipboard.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setText(CopyText());
    // The flag may still be set from an earlier copy; the timer restart is what prolongs the
    // caption. Copies at 0 s and 1.5 s keep it until 3.5 s.
    SetCopied(true);
    m_copyFeedbackTimer.start(); // restarts a running period
    return true;
}

Command* AboutViewModel::CopyCommand()
{
    return EnsureCommand(m_copyCommand, [this](const QVariant&) { Copy(); });
}

QString AboutViewModel::CopyButtonCaption() const
{
    return Text(QString::fromLatin1(m_copied ? CopiedCaptionKey : CopyCaptionKey));
}

void AboutViewModel::OnCopyTimerTick()
{
    // A QTimer repeats unless made single-shot, so without this stop it would keep ticking every
    // two seconds.
    m_copyFeedbackTimer.stop();
    SetCopied(false);
}

void AboutViewModel::SetCopied(bool copied)
{
    // One signal serves both the flag and the caption, since the caption is chosen from the flag.
    if (SetField(m_copied, copied))
        Q_EMIT copyButtonCaptionChanged();
}

void AboutViewModel::invokeCloseCallback()
{
    // Calling an empty std::function throws, which would be reported below as a failure of the
    // callback.
    if (!m_closeCallback)
        return;
    // QML calls this method, and an exception must not travel through Qt's own frames, so whatever
    // the callback throws ends here.
    try {
        m_closeCallback();
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("About window close callback"), std::current_exception());
    }
}

} // namespace vitrine
