#include "vitrine/analysis/analysis_panels.h"

#include "vitrine/ai_settings/ai_settings_panel.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/connection/connection_panel.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <memory>

namespace vitrine {
namespace {

// The member analysis entry's parameter that saves the screen text in place of opening.
constexpr const char* SaveScreenTextRequest = "saveScreenText";

// An unverified AI service opens the AI settings instead, with the reason on the status
// lines; true when it did.
bool RedirectToAiSettingsUnlessVerified(PanelHost& host)
{
    auto* ai = host.WindowPart<AiSettingsViewModel>(QString::fromLatin1(AiSettingsPanelId));
    if (ai == nullptr || ai->IsConfigurationVerified())
        return false;
    TerminalSessionViewModel* terminal = host.CurrentTerminal();
    terminal->ShowStatus(AiSettingsViewModel::VerificationRequiredNoticeMessage());
    ai->ShowStatus(AiSettingsViewModel::VerificationRequiredStatusMessage());
    // A passing test answers the notice: it leaves the session's status then, unless something
    // else was said meanwhile.
    auto answered = std::make_shared<QMetaObject::Connection>();
    *answered = QObject::connect(ai, &AiSettingsViewModel::verificationChanged, terminal, [ai, terminal, answered] {
        if (!ai->IsConfigurationVerified())
            return;
        QObject::disconnect(*answered);
        if (terminal->StatusMessage().Key() == AiSettingsViewModel::VerificationRequiredNoticeMessage().Key())
            terminal->ShowStatus(platform::LocalizedMessage());
    });
    host.SetOpen(QString::fromLatin1(AiSettingsPanelId), true);
    return true;
}

AiSettingsViewModel* AiSettingsOf(PanelHost& host)
{
    return host.WindowPart<AiSettingsViewModel>(QString::fromLatin1(AiSettingsPanelId));
}

} // namespace

PanelDescriptor MemberAnalysisPanel()
{
    PanelDescriptor panel(QString::fromLatin1(MemberAnalysisPanelId), PanelScope::SessionTab);
    panel.create = [](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        return new MemberAnalysisViewModel(terminal, AiSettingsOf(host), nullptr, QString(), host.Settings(), nullptr,
            nullptr, nullptr, MemberAnalysisViewModel::DefaultFtpPort, parent);
    };
    panel.view = PanelView(QStringLiteral("analysis/MemberAnalysisPanel.qml"), "memberAnalysisPanel", 90);
    panel.cards = {PanelView(QStringLiteral("analysis/MemberAnalysisNoticeCard.qml"), "memberAnalysisNotice", 95)};
    // Opens the AI settings first while the AI service is not verified. Save screen text writes
    // the selected session's screen where the analysis writes its files, and says where as the
    // session's notice; it opens nothing.
    panel.menuEntries = {{QStringLiteral("menuMemberAnalysis"), TrKey("MenuMemberAnalysis"),
                             QStringLiteral("IconMemberAnalysis"), PanelMenu::Tools, 200},
        PanelMenuEntry(QStringLiteral("menuSaveScreenText"), TrKey("MenuSaveScreenText"),
            QStringLiteral("IconSaveScreen"), PanelMenu::Tools, 510)
            .WithParameter(QString::fromLatin1(SaveScreenTextRequest))};
    panel.open = [](PanelHost& host, QObject* model, const QVariant& parameter) {
        if (parameter.toString() == QLatin1String(SaveScreenTextRequest)) {
            auto* analysis = static_cast<MemberAnalysisViewModel*>(model);
            if (analysis != nullptr && host.CurrentTerminal() != nullptr)
                host.CurrentTerminal()->SetNotice(analysis->saveScreenText());
            return false;
        }
        if (RedirectToAiSettingsUnlessVerified(host))
            return false;
        TerminalSessionViewModel* terminal = host.CurrentTerminal();
        if (!terminal->IsConnected()) {
            terminal->ShowStatus(
                platform::LocalizedMessage::Create(QString::fromLatin1(MemberAnalysisNeedsConnectionKey)));
            host.SetOpen(QString::fromLatin1(ConnectionPanelId), true);
            return false;
        }
        return true;
    };
    return panel;
}

PanelDescriptor FileAnalysisPanel()
{
    PanelDescriptor panel(QString::fromLatin1(FileAnalysisPanelId), PanelScope::Window);
    panel.create = [](PanelHost& host, TerminalSessionViewModel*, QObject* parent) -> QObject* {
        return new FileAnalysisViewModel(AiSettingsOf(host), nullptr, QString(), host.Settings(), parent);
    };
    panel.view = PanelView(QStringLiteral("analysis/FileAnalysisPanel.qml"), "fileAnalysisPanel", 70);
    // Local source files need a verified AI service, not a connection.
    panel.menuEntries = {{QStringLiteral("menuFileAnalysis"), TrKey("MenuFileAnalysis"),
        QStringLiteral("IconFileAnalysis"), PanelMenu::Tools, 210}};
    panel.open = [](PanelHost& host, QObject*, const QVariant&) { return !RedirectToAiSettingsUnlessVerified(host); };
    return panel;
}

} // namespace vitrine
