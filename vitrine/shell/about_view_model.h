#pragma once
// What the About window shows and does: the heading with the program's version, the six
// information lines, the copy of those lines to the clipboard with a caption that says
// "copied" for two seconds after the last copy, the addresses of its four links, and the
// callback its Continue button runs (set by the opener). The window (views/shell/
// AboutWindow.qml) makes one of its own; DesktopWindows opens it.

#include "vitrine/shell/about_info_item.h"
#include "vitrine/shell/product_links.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace vitrine {

class VITRINE_EXPORT AboutViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString headingText READ HeadingText NOTIFY textsChanged)
    Q_PROPERTY(QVariantList items READ ItemValues NOTIFY textsChanged)
    Q_PROPERTY(QString copyButtonCaption READ CopyButtonCaption NOTIFY copyButtonCaptionChanged)
    Q_PROPERTY(bool isCopied READ IsCopied NOTIFY copyButtonCaptionChanged)
    Q_PROPERTY(vitrine::Command* copyCommand READ CopyCommand CONSTANT)
    // The product's web address the links are made from; without one there are no links.
    Q_PROPERTY(QString productAddress READ ProductAddress WRITE SetProductAddress NOTIFY linksChanged)
    Q_PROPERTY(bool hasLinks READ HasLinks NOTIFY linksChanged)
    Q_PROPERTY(QString documentationAddress READ DocumentationAddressText NOTIFY linksChanged)
    Q_PROPERTY(QString websiteAddress READ WebsiteAddressText NOTIFY linksChanged)
    Q_PROPERTY(QString issuesAddress READ IssuesAddressText NOTIFY linksChanged)
    Q_PROPERTY(QString licenseAddress READ LicenseAddressText NOTIFY linksChanged)

public:
    // {0}: the short program version, {1}: the major version of the Qt it runs on.
    static constexpr const char* HeadingKey = "AboutHeading";
    static constexpr const char* VersionLabelKey = "AboutVersion";
    static constexpr const char* ToolkitLabelKey = "AboutToolkit";
    static constexpr const char* SystemLabelKey = "AboutSystem";
    static constexpr const char* CodePagesLabelKey = "AboutCodePages";
    static constexpr const char* TerminalTypesLabelKey = "AboutTerminalTypes";
    // The first line of the copied text.
    static constexpr const char* ProductNameKey = "AboutProductName";
    static constexpr const char* CopyCaptionKey = "AboutCopy";
    static constexpr const char* CopiedCaptionKey = "AboutCopied";

    // Protocol names stay as they are in every language.
    static constexpr const char* ProtocolLabel = "TN5250E";
    static constexpr const char* ProtocolValue = "RFC 1205, 2877, 4777";
    static constexpr const char* ToolkitPrefix = "Qt Quick ";
    // Shown when neither version text is known.
    static constexpr const char* UnknownToolkitVersion = "--";

    // How long the copy button says "copied" after the last copy.
    static constexpr std::chrono::milliseconds CopyFeedbackInterval{2000};

    explicit AboutViewModel(QObject* parent = nullptr);

    QString HeadingText() const;
    const QList<AboutInfoItem>& Items() const { return m_items; }
    QVariantList ItemValues() const;

    // The program's version: the informational version up to its first '+', else the
    // numeric version, else UpdateCheckViewModel::FallbackVersionText.
    static QString ShortVersionText();
    static QString ShortVersionText(const QString& informational, const QString& numeric);
    // The informational version's first part, the numeric version in brackets when there is
    // one, and the build metadata after the '+' when there is any.
    static QString FullVersionText();
    static QString FullVersionText(const QString& informational, const QString& numeric);
    // Qt's version up to its first '+', else its numeric version, else UnknownToolkitVersion.
    static QString ToolkitVersionText();
    static QString ToolkitVersionText(const QString& informational, const QString& numeric);
    // The six lines: version, protocol, toolkit, system and architecture, code pages,
    // terminal types; labels in the current language.
    static QList<AboutInfoItem> BuildInfoItems();

    // The product name, then one "label: value" line per item.
    QString CopyText() const;
    // Puts CopyText on the clipboard and shows the copied caption until CopyFeedbackInterval
    // after this copy. False, changing nothing, when there is no clipboard.
    bool Copy();
    Command* CopyCommand();
    QString CopyButtonCaption() const;
    bool IsCopied() const { return m_copied; }
    QTimer& CopyFeedbackTimer() { return m_copyFeedbackTimer; }
    // The timer's tick: back to the copy caption.
    void OnCopyTimerTick();

    // Run by the Continue button after the window has closed; empty by default.
    const std::function<void()>& CloseCallback() const { return m_closeCallback; }
    void SetCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }
    // Runs the close callback when there is one; a failure of it is reported, not thrown.
    Q_INVOKABLE void invokeCloseCallback();

    QString ProductAddress() const { return m_links.Home(); }
    void SetProductAddress(const QString& address);
    bool HasLinks() const { return m_links.IsConfigured(); }
    QString DocumentationAddressText() const { return m_links.Documentation(); }
    QString WebsiteAddressText() const { return m_links.Home(); }
    QString IssuesAddressText() const { return m_links.Issues(); }
    QString LicenseAddressText() const { return m_links.License(); }

Q_SIGNALS:
    void textsChanged();
    void copyButtonCaptionChanged();
    void linksChanged();

private:
    void SetCopied(bool copied);

    QList<AboutInfoItem> m_items;
    QTimer m_copyFeedbackTimer;
    bool m_copied = false;
    std::function<void()> m_closeCallback;
    Command* m_copyCommand = nullptr;
    ProductLinks m_links;
};

} // namespace vitrine
